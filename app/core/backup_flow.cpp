// The game folder backup as the settings screen runs it: start, events, result texts.

#include "app/core/backup_flow.hpp"

#include <utility>

#include "app/core/overloaded.hpp"
#include "core/foundation/log.hpp"
#include "core/maintenance/backup_job.hpp"
#include "core/maintenance/backup_summary.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

void BackupFlow::start(const std::filesystem::path& game,
                       const std::filesystem::path& destination) {
  log_line("backup " + platform::path_to_utf8(game) + " -> " + platform::path_to_utf8(destination));
  auto [events_tx, events_rx] = make_channel<BackupEvent>();
  // The receiver is registered with wake_, which wait_for_end polls through.
  wake_.listen_to(events_rx);
  CancelFlag cancel;
  start_backup_job(game, destination, std::move(events_tx), cancel);
  // All counts start at zero; the Scanned event fills in the totals.
  state_.value =
      BackupState::Running{std::move(events_rx), destination, cancel, 0, 0, 0, 0, {}, {}};
}

void BackupFlow::poll() {
  auto* running = std::get_if<BackupState::Running>(&state_.value);
  if (!running) return;
  // Drains every waiting event in one call, and the loop ends without waiting once try_recv
  // returns empty.
  while (auto event = running->events.try_recv()) {
    bool ended = false;
    std::visit(
        Overloaded{
            [&](BackupEvent::Scanned& scanned) {
              running->files_found = scanned.files_found;
              running->total_bytes = scanned.total_bytes;
            },
            [&](BackupEvent::Progress& progress) {
              running->current_file = std::move(progress.current_file);
              running->bytes_done = progress.bytes_done;
              running->files_done = progress.files_done;
            },
            [&](BackupEvent::Finished& done) {
              log_line(backup_finished_log_line(done));
              // This assignment destroys the Running state that `running` points at, so the flag
              // makes the loop return right after the visit.
              state_.value = BackupState::Finished{running->destination, backup_summary(done)};
              ended = true;
            },
            [&](BackupEvent::Failed& failed) {
              log_line("backup failed: " + failed.message);
              state_.value = BackupState::Failed{std::move(failed.message)};
              ended = true;
            },
        },
        event->value);
    if (ended) return;
  }
  // The rate sample is added only while the copy is still running, once per poll, with the byte
  // count after all events so far.
  running->rate.add(clock_.now(), running->bytes_done);
}

void BackupFlow::cancel() {
  // Only raises the flag; the state stays Running until the job's Failed event arrives through
  // poll.
  if (auto* running = std::get_if<BackupState::Running>(&state_.value)) running->cancel.cancel();
}

bool BackupFlow::wait_for_end(std::chrono::milliseconds at_most) {
  // Polls until the flow is no longer running or `at_most` has passed, and returns what poll_until
  // reports.
  return wake_.poll_until(
      at_most, [this] { poll(); }, [this] { return !running(); });
}

}  // namespace zenthor
