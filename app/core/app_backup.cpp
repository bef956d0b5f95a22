// The game folder backup as the settings screen runs it: start, events, result texts.

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/maintenance/backup_job.hpp"
#include "core/maintenance/backup_summary.hpp"
#include "core/maintenance/backup_validation.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

void LauncherApp::start_backup() {
  if (state_.backup.running() || !state_.settings.game_dir) return;
  const std::filesystem::path game = *state_.settings.game_dir;
  const std::filesystem::path destination =
      platform::path_from_utf8(trim_white_space(state_.buffers.backup_dir));
  if (auto valid = validate_backup(game, destination); !valid) {
    set_status(StatusColour::Error, "Backup not started: " + valid.error().to_string());
    return;
  }
  state_.settings.backup_dir = platform::path_to_utf8(destination);
  (void)state_.settings.save();  // the backup runs even when the choice cannot be remembered
  log_line("backup " + platform::path_to_utf8(game) + " -> " + platform::path_to_utf8(destination));

  auto [events_tx, events_rx] = make_channel<BackupEvent>();
  CancelFlag cancel;
  start_backup_job(game, destination, std::move(events_tx), cancel);
  state_.backup.value =
      BackupState::Running{std::move(events_rx), destination, cancel, 0, 0, 0, 0, {}, {}};
}

void LauncherApp::drain_backup() {
  auto* running = std::get_if<BackupState::Running>(&state_.backup.value);
  if (!running) return;
  while (auto event = running->events.try_recv()) {
    bool ended = false;
    std::visit(Overloaded{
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
                     state_.backup.value =
                         BackupState::Finished{running->destination, backup_summary(done)};
                     ended = true;
                   },
                   [&](BackupEvent::Failed& failed) {
                     log_line("backup failed: " + failed.message);
                     state_.backup.value = BackupState::Failed{std::move(failed.message)};
                     ended = true;
                   },
               },
               event->value);
    if (ended) return;
  }
  running->rate.add(clock_.now(), running->bytes_done);
}

}  // namespace zenthor
