// Starting the check and the download run from the GUI thread.

#include "app/core/launcher_app.hpp"
#include "core/game/cod4x_detect.hpp"
#include "core/game/game_dir.hpp"
#include "core/manifest/list_source.hpp"
#include "core/workflow/check.hpp"
#include "core/workflow/download_tally.hpp"

namespace zenthor {

void LauncherApp::start_check() {
  // launcher.json is read here, once for the check; the settings panel names the same address.
  ListSource source = read_launcher_list_source(state_.settings);
  state_.buffers.effective_manifest_url = source.url;

  const auto& game_dir = state_.settings.game_dir;
  if (!game_dir || !is_game_dir(*game_dir)) {
    // A running check still carries the hash cache: keep listening for it in the background.
    if (auto* checking = state_.phase.get_if<AppPhase::Checking>()) {
      abandoned_check_ = std::move(checking->results);
    }
    state_.phase.value = AppPhase::NoGameFolder{};
    state_.settings_open = true;
    return;
  }

  if (!state_.hash_cache) {
    // The cache is out with a check. One that was left behind is taken up again; its result is
    // stale, so a fresh check follows as soon as it returns the cache.
    if (abandoned_check_ && !state_.phase.is<AppPhase::Checking>()) {
      state_.phase.value = AppPhase::Checking{std::move(*abandoned_check_), {}, {}};
      abandoned_check_.reset();
      stale_check_ = true;
    }
    // A check of another folder or another list (the settings were saved while it ran) would
    // end Ready with what no longer holds: it is discarded the same way. One with the same
    // inputs is left to finish.
    if (state_.phase.is<AppPhase::Checking>() &&
        running_check_inputs_ != std::pair(source, *game_dir)) {
      stale_check_ = true;
    }
    return;
  }

  HashCache cache = std::move(*state_.hash_cache);
  state_.hash_cache.reset();

  redetect_cod4x();
  std::filesystem::path root = files_root_for(*game_dir);
  state_.files_root = root;

  running_check_inputs_.emplace(source, *game_dir);
  auto [results_tx, results_rx] = make_channel<CheckMessage>();
  start_check_job(CheckJob{std::move(source), std::move(root), std::move(cache), http_},
                  std::move(results_tx));
  state_.phase.value = AppPhase::Checking{std::move(results_rx), {}, {}};
}

void LauncherApp::start_download(const Manifest& manifest, std::vector<FileEntry> files,
                                 bool play_after) {
  CancelFlag cancel;
  auto [events_tx, events_rx] = make_channel<DownloadEvent>();

  const std::uint64_t total = total_size(files);
  const std::uint64_t count = files.size();

  DownloadRequest request;
  request.jobs = std::move(files);
  request.mirrors = manifest.mirrors;
  request.fallback_mirrors = manifest.fallback_mirrors;
  request.dest_dir = state_.files_root.value_or(std::filesystem::path());
  request.workers = effective_workers(state_.settings);
  request.http = http_;
  start_files_download(std::move(request), std::move(events_tx), cancel);

  DownloadProgress progress;
  progress.manifest = manifest;
  progress.cancel = cancel;
  progress.total_bytes = total;
  progress.file_count = count;
  progress.play_after = play_after;
  state_.phase.value = AppPhase::Downloading{std::move(events_rx), std::move(progress)};
}

void LauncherApp::redetect_cod4x() {
  state_.cod4x_detected.reset();
  const auto& game_dir = state_.settings.game_dir;
  state_.cod4x_detection_ran = game_dir.has_value();
  if (game_dir) state_.cod4x_detected = detect_cod4x(*game_dir);
}

}  // namespace zenthor
