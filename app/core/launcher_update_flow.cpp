// The launcher update banner's flow: the offer after a check, the download, the swap.

#include "app/core/launcher_update_flow.hpp"

#include <utility>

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

LauncherUpdateFlow::LauncherUpdateFlow(const HttpClientProfile& http, SelfUpdatePolicy self_update)
    : http_(http), self_update_(std::move(self_update)) {}

void LauncherUpdateFlow::offer_from(const Manifest& manifest) {
  const auto& block = manifest.launcher;
  const bool offerable = block && is_newer(block->version, kVersion);
  if (offerable && !self_update_.offers(build_file_name(*block))) {
    if (refused_version_ != block->version) {
      log_line("launcher v" + block->version +
               " offered by the file list is a Windows program; this build is updated with its "
               "sources");
      refused_version_ = block->version;
    }
  }
  if (!offerable || !self_update_.offers(build_file_name(*block))) {
    // A withdrawn offer takes its download with it: the run must not go on writing a build no
    // list offers any more.
    cancel();
    state_.value = LauncherUpdateState::None{};
    state_.offer.reset();
    return;
  }
  const bool unchanged = !std::holds_alternative<LauncherUpdateState::None>(state_.value) &&
                         state_.offer && *state_.offer == *block;
  if (unchanged) return;
  cancel();  // a download of the build offered before is not the one offered now
  log_line("launcher v" + block->version + " offered by the manifest");
  state_.offer = *block;
  state_.value = LauncherUpdateState::Offered{};
}

Status LauncherUpdateFlow::apply(UiAction::LauncherUpdate::Kind kind) {
  using Kind = UiAction::LauncherUpdate::Kind;
  switch (kind) {
    case Kind::Download:
      if (std::holds_alternative<LauncherUpdateState::Offered>(state_.value) ||
          std::holds_alternative<LauncherUpdateState::Failed>(state_.value)) {
        start_download();
      }
      break;
    case Kind::Cancel:
      cancel();
      break;
    case Kind::Dismiss:
      if (std::holds_alternative<LauncherUpdateState::Offered>(state_.value) ||
          std::holds_alternative<LauncherUpdateState::Failed>(state_.value)) {
        state_.value = LauncherUpdateState::None{};
        state_.offer.reset();
      }
      break;
    case Kind::Apply:
      if (std::holds_alternative<LauncherUpdateState::Ready>(state_.value)) return swap_in();
      break;
  }
  return {};
}

void LauncherUpdateFlow::start_download() {
  if (!state_.offer) return;
  // A run cancelled a moment ago still holds the downloads folder until it notices; the new
  // one waits for it (a second at most in practice) instead of failing on its lock.
  wake_.poll_until(
      kCancelledRunWait, [this] { cancelled_.poll(); }, [this] { return cancelled_.empty(); });
  const LauncherUpdate& block = *state_.offer;
  CancelFlag cancel;
  auto [events_tx, events_rx] = make_channel<DownloadEvent>();
  wake_.listen_to(events_rx);
  auto folder = self_update_.update_folder();
  auto target = folder ? download_single(block.url, block.sha256, block.size, *folder, http_,
                                         std::move(events_tx), cancel)
                       : Result<std::filesystem::path>(fail(std::move(folder.error())));
  if (!target) {
    std::string message = target.error().to_string();
    log_line("launcher update failed: " + message);
    state_.value = LauncherUpdateState::Failed{std::move(message)};
    return;
  }
  log_line("downloading launcher v" + block.version + " to " + platform::path_to_utf8(*target));
  state_.value = LauncherUpdateState::Downloading{std::move(events_rx), *target, cancel, 0};
}

void LauncherUpdateFlow::poll() {
  cancelled_.poll();
  auto* downloading = std::get_if<LauncherUpdateState::Downloading>(&state_.value);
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
    state_.value = LauncherUpdateState::Failed{std::move(*failure)};
    return;
  }
  std::filesystem::path ready = downloading->target;  // the state changes below
  log_line("launcher update ready at " + platform::path_to_utf8(ready));
  state_.value = LauncherUpdateState::Ready{std::move(ready)};
}

Status LauncherUpdateFlow::swap_in() {
  const auto& ready = std::get<LauncherUpdateState::Ready>(state_.value);
  log_line("applying launcher update");
  const LauncherUpdate& offer = *state_.offer;
  Error error = self_update_.apply(ready.path, {offer.size, offer.sha256});
  // Still here: the swap failed and put back what it had moved; the file stays ready.
  log_line("update apply failed: " + error.to_string());
  return fail(std::move(error));
}

bool LauncherUpdateFlow::running() const { return state_.downloading() || !cancelled_.empty(); }

void LauncherUpdateFlow::cancel() {
  auto* downloading = std::get_if<LauncherUpdateState::Downloading>(&state_.value);
  if (!downloading) return;
  cancelled_.take(*downloading);
  state_.value = LauncherUpdateState::Offered{};
}

bool LauncherUpdateFlow::wait_for_end(std::chrono::milliseconds at_most) {
  return wake_.poll_until(
      at_most, [this] { poll(); }, [this] { return !running(); });
}

}  // namespace zenthor
