// The launcher update banner's flow: the offer after a check, the download, the swap.

#include "app/core/launcher_app.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/version.hpp"
#include "core/maintenance/launcher_version.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_run.hpp"

namespace zenthor {

namespace {

// The file name the announced build is downloaded as.
std::string build_file_name(const LauncherUpdate& block) {
  auto parts = split_url(block.url);
  return parts ? parts->second : std::string();
}

}  // namespace

void LauncherApp::update_launcher_offer(const Manifest& manifest) {
  auto& update = state_.launcher_update;
  const auto& block = manifest.launcher;
  const bool offerable = block && is_newer(block->version, kVersion);
  if (offerable && !self_update_.offers(build_file_name(*block))) {
    if (refused_update_version_ != block->version) {
      log_line("launcher v" + block->version +
               " offered by the file list is a Windows program; this build is updated with its "
               "sources");
      refused_update_version_ = block->version;
    }
  }
  if (!offerable || !self_update_.offers(build_file_name(*block))) {
    update.value = LauncherUpdateState::None{};
    update.offer.reset();
    return;
  }
  const bool unchanged = !std::holds_alternative<LauncherUpdateState::None>(update.value) &&
                         update.offer && *update.offer == *block;
  if (unchanged) return;
  log_line("launcher v" + block->version + " offered by the manifest");
  update.offer = *block;
  update.value = LauncherUpdateState::Offered{};
}

void LauncherApp::apply_launcher_update_action(UiAction::LauncherUpdate::Kind kind) {
  using Kind = UiAction::LauncherUpdate::Kind;
  auto& update = state_.launcher_update;
  switch (kind) {
    case Kind::Download:
      if (std::holds_alternative<LauncherUpdateState::Offered>(update.value) ||
          std::holds_alternative<LauncherUpdateState::Failed>(update.value)) {
        start_launcher_update_download();
      }
      break;
    case Kind::Cancel:
      if (auto* downloading = std::get_if<LauncherUpdateState::Downloading>(&update.value)) {
        downloading->cancel.cancel();
        update.value = LauncherUpdateState::Offered{};
      }
      break;
    case Kind::Dismiss:
      if (std::holds_alternative<LauncherUpdateState::Offered>(update.value) ||
          std::holds_alternative<LauncherUpdateState::Failed>(update.value)) {
        update.value = LauncherUpdateState::None{};
        update.offer.reset();
      }
      break;
    case Kind::Apply:
      if (std::holds_alternative<LauncherUpdateState::Ready>(update.value)) apply_launcher_update();
      break;
  }
}

void LauncherApp::start_launcher_update_download() {
  auto& update = state_.launcher_update;
  if (!update.offer) return;
  const LauncherUpdate& block = *update.offer;
  CancelFlag cancel;
  auto [events_tx, events_rx] = make_channel<DownloadEvent>();
  auto folder = self_update_.update_folder();
  auto target = folder ? download_single(block.url, block.sha256, block.size, *folder, http_,
                                         std::move(events_tx), cancel)
                       : Result<std::filesystem::path>(fail(std::move(folder.error())));
  if (!target) {
    std::string message = target.error().to_string();
    log_line("launcher update failed: " + message);
    update.value = LauncherUpdateState::Failed{std::move(message)};
    return;
  }
  log_line("downloading launcher v" + block.version + " to " + platform::path_to_utf8(*target));
  update.value = LauncherUpdateState::Downloading{std::move(events_rx), *target, cancel, 0};
}

void LauncherApp::drain_launcher_update() {
  auto* downloading = std::get_if<LauncherUpdateState::Downloading>(&state_.launcher_update.value);
  if (!downloading) return;
  auto outcome = follow_one_file(*downloading);
  if (!outcome) return;
  std::optional<std::string> failure = std::move(outcome->failure);
  // Only a program this launcher can run may take its place.
  if (!failure) {
    if (auto accepted = self_update_.accepts(downloading->target); !accepted) {
      failure = accepted.error().to_string();
    }
  }
  if (failure) {
    log_line("launcher update failed: " + *failure);
    state_.launcher_update.value = LauncherUpdateState::Failed{std::move(*failure)};
    return;
  }
  std::filesystem::path ready = downloading->target;  // the state changes below
  log_line("launcher update ready at " + platform::path_to_utf8(ready));
  state_.launcher_update.value = LauncherUpdateState::Ready{std::move(ready)};
}

void LauncherApp::apply_launcher_update() {
  const auto& ready = std::get<LauncherUpdateState::Ready>(state_.launcher_update.value);
  log_line("applying launcher update");
  const LauncherUpdate& offer = *state_.launcher_update.offer;
  const std::string error = self_update_.apply(ready.path, {offer.size, offer.sha256}).to_string();
  // Still here: the swap failed and put back what it had moved; the file stays ready.
  log_line("update apply failed: " + error);
  set_status(StatusColour::Error, "Could not apply the update: " + error);
}

}  // namespace zenthor
