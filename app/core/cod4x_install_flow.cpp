// The CoD4x install flow: the installer's download, its start, and watching it until it closes.

#include "app/core/cod4x_install_flow.hpp"

#include <utility>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/game/cod4x_installer.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_run.hpp"

namespace zenthor {

Cod4xInstallFlow::Cod4xInstallFlow(const HttpClientProfile& http, const Settings& settings,
                                   std::function<void(Event)> on_event)
    : http_(http), settings_(settings), on_event_(std::move(on_event)) {}

bool Cod4xInstallFlow::settled() const {
  return std::holds_alternative<Cod4xInstallState::Idle>(state_.value) ||
         std::holds_alternative<Cod4xInstallState::Failed>(state_.value);
}

void Cod4xInstallFlow::start(const Cod4xInstaller& installer) {
  // A run cancelled a moment ago still holds the downloads folder until it notices; the new
  // one waits for it (a second at most in practice) instead of failing on its lock.
  wake_.poll_until(
      kCancelledRunWait, [this] { cancelled_.poll(); }, [this] { return cancelled_.empty(); });
  CancelFlag cancel;
  auto [events_tx, events_rx] = make_channel<DownloadEvent>();
  wake_.listen_to(events_rx);
  auto target = download_single(installer.url, installer.sha256, installer.size,
                                AppPaths::downloads_dir(), http_, std::move(events_tx), cancel);
  if (!target) {
    std::string message = target.error().to_string();
    log_line("CoD4x installer failed: " + message);
    state_.value = Cod4xInstallState::Failed{std::move(message)};
    return;
  }
  log_line("downloading CoD4x installer to " + platform::path_to_utf8(*target));
  Cod4xInstallState::Downloading downloading{std::move(events_rx), *target, cancel, 0};
  downloading.expected = {installer.size, installer.sha256};
  state_.value = std::move(downloading);
}

void Cod4xInstallFlow::poll() {
  cancelled_.poll();
  if (state_.installer_running()) {
    watch_installer();
    return;
  }
  auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&state_.value);
  if (!downloading) return;
  auto outcome = follow_one_file(*downloading);
  if (!outcome) return;
  if (outcome->failure) {
    log_line("CoD4x installer failed: " + *outcome->failure);
    state_.value = Cod4xInstallState::Failed{std::move(*outcome->failure)};
    return;
  }
  // The state changes below.
  const std::filesystem::path target = downloading->target;
  const platform::ExpectedFile expected = downloading->expected;
  start_installer(target, expected);
}

void Cod4xInstallFlow::start_installer(const std::filesystem::path& installer,
                                       const platform::ExpectedFile& expected) {
  log_line("CoD4x installer downloaded, starting " + platform::path_to_utf8(installer));
  auto running =
      run_installer(installer, expected, settings_.game_dir.value_or(std::filesystem::path()));
  if (!running) {
    std::string message = running.error().to_string();
    log_line("CoD4x installer failed: " + message);
    state_.value = Cod4xInstallState::Failed{std::move(message)};
    return;
  }
  state_.value =
      Cod4xInstallState::InstallerRunning{std::move(running->process), std::move(running->file)};
  on_event_(Event::InstallerStarted);
}

void Cod4xInstallFlow::watch_installer() {
  auto& running = std::get<Cod4xInstallState::InstallerRunning>(state_.value);
  auto ended = running.process.try_wait();
  // A failed question changes nothing: it is asked again next frame.
  if (!ended || !*ended) return;
  log_line("CoD4x installer closed");
  state_.value = Cod4xInstallState::Idle{};
  on_event_(Event::InstallerClosed);
}

bool Cod4xInstallFlow::running() const { return !settled() || !cancelled_.empty(); }

void Cod4xInstallFlow::cancel() {
  auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&state_.value);
  if (!downloading) return;
  // The run stops on its own; its partial file stays for the next try to resume.
  cancelled_.take(*downloading);
  state_.value = Cod4xInstallState::Idle{};
}

bool Cod4xInstallFlow::wait_for_end(std::chrono::milliseconds at_most) {
  return wake_.poll_until(
      at_most, [this] { poll(); }, [this] { return !running(); });
}

}  // namespace zenthor
