// The CoD4x install flow: the installer's download, its start, and watching it until it closes.

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "app/core/settings_action.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/game/cod4x_installer.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_run.hpp"

namespace zenthor {

void LauncherApp::apply_cod4x_action(UiAction::Cod4x::Kind kind) {
  using Kind = UiAction::Cod4x::Kind;
  auto& install = state_.cod4x_install;
  // Settled means Idle or Failed, so a new install, the web site and a recheck are refused while a
  // download or the installer is running.
  const bool settled = std::holds_alternative<Cod4xInstallState::Idle>(install.value) ||
                       std::holds_alternative<Cod4xInstallState::Failed>(install.value);
  switch (kind) {
    case Kind::Install:
      if (settled) start_cod4x_install();
      break;
    case Kind::Cancel:
      // Only a download can be cancelled; a running installer is left alone.
      if (auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&install.value)) {
        // The run stops on its own; its partial file stays for the next try to resume.
        downloading->cancel.cancel();
        // The state goes back to Idle at once, which destroys the Downloading state and its
        // receiver, so events still coming from the stopped run are not read.
        install.value = Cod4xInstallState::Idle{};
      }
      break;
    case Kind::OpenWebSite:
      if (!settled) break;
      log_line(std::string("opening the CoD4x web site ") + kCod4xWebSite +
               " from the CoD4x-missing block");
      window_.open_url(kCod4xWebSite);
      break;
    case Kind::Recheck:
      if (!settled) break;
      redetect_cod4x();
      // Any earlier failure is cleared along with the fresh detection.
      install.value = Cod4xInstallState::Idle{};
      if (state_.cod4x_detected) {
        set_status(StatusColour::Success, "CoD4x found (" + *state_.cod4x_detected + ")");
      } else {
        set_status(StatusColour::Warning, "Still no CoD4x in the game folder");
      }
      break;
  }
}

void LauncherApp::start_cod4x_install() {
  const auto* ready = state_.phase.get_if<AppPhase::Ready>();
  // This needs the Ready phase and a manifest that names an installer; otherwise the button does
  // nothing.
  if (!ready || !ready->manifest.cod4x) return;
  const Cod4xInstaller& installer = *ready->manifest.cod4x;
  CancelFlag cancel;
  auto [events_tx, events_rx] = make_channel<DownloadEvent>();
  // download_single returns the target file path for the run it starts, or an error when it cannot
  // start, and that error becomes the Failed state.
  auto target = download_single(installer.url, installer.sha256, installer.size,
                                AppPaths::downloads_dir(), http_, std::move(events_tx), cancel);
  if (!target) {
    std::string message = target.error().to_string();
    log_line("CoD4x installer failed: " + message);
    state_.cod4x_install.value = Cod4xInstallState::Failed{std::move(message)};
    return;
  }
  log_line("downloading CoD4x installer to " + platform::path_to_utf8(*target));
  Cod4xInstallState::Downloading downloading{std::move(events_rx), *target, cancel, 0};
  // The size and SHA-256 are kept so that run_installer can check the file against them.
  downloading.expected = {installer.size, installer.sha256};
  state_.cod4x_install.value = std::move(downloading);
}

void LauncherApp::drain_cod4x() {
  auto& install = state_.cod4x_install;
  // Once the installer runs, each call only asks whether its process has ended.
  if (install.installer_running()) {
    watch_cod4x_installer();
    return;
  }
  auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&install.value);
  if (!downloading) return;
  auto outcome = follow_one_file(*downloading);
  // No outcome means the download is still going; a failure text moves the flow to Failed.
  if (!outcome) return;
  if (outcome->failure) {
    log_line("CoD4x installer failed: " + *outcome->failure);
    install.value = Cod4xInstallState::Failed{std::move(*outcome->failure)};
    return;
  }
  // The state changes below.
  const std::filesystem::path target = downloading->target;
  const platform::ExpectedFile expected = downloading->expected;
  // Copies are passed because start_cod4x_installer overwrites install.value, which holds
  // *downloading.
  start_cod4x_installer(target, expected);
}

void LauncherApp::start_cod4x_installer(const std::filesystem::path& installer,
                                        const platform::ExpectedFile& expected) {
  log_line("CoD4x installer downloaded, starting " + platform::path_to_utf8(installer));
  auto running = run_installer(installer, expected,
                               state_.settings.game_dir.value_or(std::filesystem::path()));
  if (!running) {
    std::string message = running.error().to_string();
    log_line("CoD4x installer failed: " + message);
    state_.cod4x_install.value = Cod4xInstallState::Failed{std::move(message)};
    return;
  }
  state_.cod4x_install.value =
      Cod4xInstallState::InstallerRunning{std::move(running->process), std::move(running->file)};
  set_status(StatusColour::Warning, "CoD4x installer started. Follow its steps, then come back.");
}

void LauncherApp::watch_cod4x_installer() {
  // This relies on the state being InstallerRunning, as drain_cod4x checks before it calls here.
  auto& running = std::get<Cod4xInstallState::InstallerRunning>(state_.cod4x_install.value);
  auto ended = running.process.try_wait();
  // A failed question changes nothing: it is asked again next frame.
  if (!ended || !*ended) return;
  log_line("CoD4x installer closed");
  state_.cod4x_install.value = Cod4xInstallState::Idle{};
  // The game folder is looked at again so the status can say whether the client is now there.
  redetect_cod4x();
  if (state_.cod4x_detected) {
    set_status(StatusColour::Success, "CoD4x client installed");
  } else {
    set_status(StatusColour::Warning,
               "Installer closed, but CoD4x was not found in the game folder");
  }
}

}  // namespace zenthor
