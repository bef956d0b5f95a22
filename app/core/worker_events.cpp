// The per-frame handling of the job threads' messages.

#include <type_traits>

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "core/foundation/log.hpp"
#include "core/workflow/download_tally.hpp"

namespace zenthor {

// The drains here take only what has already arrived, and each returns at once when its job or
// channel is absent.
void LauncherApp::poll_workers() {
  watch_game();
  drain_check();
  drain_abandoned_check();
  drain_download();
  drain_status_poller();
  launcher_update_.poll();
  cod4x_install_.poll();
  backup_.poll();
}

void LauncherApp::drain_check() {
  auto* checking = state_.phase.get_if<AppPhase::Checking>();
  if (!checking) return;
  while (auto message = checking->results.try_recv()) {
    if (auto* progress = std::get_if<CheckProgress>(&*message)) {
      // This is stamped at the first progress message only; later ones leave it.
      if (!checking->hashing_since) checking->hashing_since = clock_.now();
      checking->progress = *progress;
      continue;
    }
    // Any non-progress message is the result. The loop stops here because finish_check replaces
    // the phase, which would leave `checking` dangling.
    finish_check(std::move(*message));
    return;
  }
}

void LauncherApp::drain_abandoned_check() {
  if (!abandoned_check_) return;
  // Only the result matters here: it brings the hash cache back.
  while (auto message = abandoned_check_->try_recv()) {
    // Progress is skipped. The first result releases the receiver and hands its hash cache back to
    // state_.
    if (std::holds_alternative<CheckProgress>(*message)) continue;
    abandoned_check_.reset();
    take_back_hash_cache(*message);
    return;
  }
}

void LauncherApp::take_back_hash_cache(CheckMessage& message) {
  // Every result alternative carries a hash_cache, so the generic lambda takes it back whether the
  // check succeeded or failed.
  std::visit(Overloaded{[](CheckProgress&) {},
                        [this](auto& result) { state_.hash_cache = std::move(result.hash_cache); }},
             message);
}

void LauncherApp::finish_check(CheckMessage message) {
  // The cache is taken first, so it is kept even when the result is thrown away below.
  take_back_hash_cache(message);

  // A stale check's result is ignored whatever it said: the phase drops to NoGameFolder and a new
  // check starts.
  if (stale_check_) {
    stale_check_ = false;
    state_.phase.value = AppPhase::NoGameFolder{};
    start_check();
    return;
  }

  if (auto* failure = std::get_if<CheckFailure>(&message)) {
    state_.phase.value = AppPhase::Failed{std::move(failure->message)};
    return;
  }

  // The message is neither stale nor a failure, so it must hold a CheckOutcome; std::get would
  // throw otherwise.
  auto& outcome = std::get<CheckOutcome>(message);
  restart_status_poller(outcome.manifest);
  launcher_update_.offer_from(outcome.manifest);
  if (outcome.refreshed) {
    set_status(StatusColour::Success, "The server folder changed, file list refreshed (" +
                                          std::to_string(outcome.manifest.files.size()) +
                                          " files)");
  }
  // When both apply, the warning is set after the success line.
  if (outcome.unsigned_refresh_note)
    set_status(StatusColour::Warning, *outcome.unsigned_refresh_note);
  state_.phase.value = AppPhase::Ready{std::move(outcome.manifest), std::move(outcome.plan),
                                       std::move(outcome.offline_note)};
}

void LauncherApp::drain_download() {
  auto* downloading = state_.phase.get_if<AppPhase::Downloading>();
  if (!downloading) return;
  DownloadProgress& progress = downloading->progress;

  // This holds the Finished event so that the ending runs only after every queued event is
  // tallied.
  std::optional<DownloadEvent::Finished> finished;
  // The cache is null when no hash cache is held, and the root falls back to an empty path.
  HashCache* cache = state_.hash_cache ? &*state_.hash_cache : nullptr;
  const auto root = state_.files_root.value_or(std::filesystem::path());
  while (auto event = downloading->events.try_recv()) {
    tally_download_event(*event, root, cache, progress.failures);
    std::visit(
        Overloaded{
            [&](DownloadEvent::Started& started) {
              // Started, including a resume, overwrites the entry with the resume offset and
              // total.
              progress.in_flight[started.path] = {started.resume_from, started.total};
            },
            [&](DownloadEvent::Progress& update) {
              auto file = progress.in_flight.find(update.path);
              // Progress for a path that is not in flight is ignored.
              if (file != progress.in_flight.end()) file->second.done = update.bytes;
            },
            [&](DownloadEvent::FileDone& done) {
              auto file = progress.in_flight.find(done.path);
              if (file != progress.in_flight.end()) {
                // The file's total is counted, not its last progress figure: a total of 500 after
                // progress 480 adds 500. files_done counts the file even without a Started entry.
                progress.completed_bytes += file->second.total;
                progress.in_flight.erase(file);
              }
              ++progress.files_done;
            },
            [&](DownloadEvent::FileFailed& failed) { progress.in_flight.erase(failed.path); },
            [&](DownloadEvent::Finished& end) { finished = end; },
        },
        event->value);
  }
  // One rate sample is added per call, even when no event came.
  progress.rate.add(clock_.now(), progress.done_bytes());
  if (!finished) return;

  finish_download(*finished, cache);
  std::string summary = download_summary(*finished, progress.failures);

  // A cancelled or clean finish leads to a fresh check. Any failed file leaves the Failed phase
  // with the summary instead.
  if (finished->cancelled) {
    set_status(StatusColour::Warning, std::move(summary));
    start_check();
  } else if (progress.failures.empty()) {
    set_status(StatusColour::Success, std::move(summary));
    if (progress.play_after) {
      const Manifest manifest = progress.manifest;  // the phase changes below
      play(manifest);
    }
    start_check();
  } else {
    state_.phase.value = AppPhase::Failed{std::move(summary)};
  }
}

void LauncherApp::restart_status_poller(const Manifest& manifest) {
  std::string address = server_address(manifest);
  auto& slot = state_.server_status;
  // With the same address and a live poller, it is kept, so a recheck does not reset the shown
  // status to Asking.
  if (status_poller_ && slot.address == address) return;
  // The previous poller stops at once; its results are no longer read.
  auto [results_tx, results_rx] = make_channel<PollResult>();
  status_poller_.emplace(address, std::move(results_tx));
  status_results_ = std::move(results_rx);
  slot.address = std::move(address);
  slot.value = ServerStatusSlot::Asking{};
}

void LauncherApp::drain_status_poller() {
  if (!status_results_) return;
  std::optional<PollResult> latest;
  while (auto result = status_results_->try_recv()) latest = std::move(*result);
  if (!latest) return;
  auto& slot = state_.server_status;
  // A true result holds the server's status, which means it is online.
  if (*latest) {
    slot.value = std::move(**latest);
  } else {
    slot.value = ServerStatusSlot::NotResponding{std::move(latest->error())};
  }
}

}  // namespace zenthor
