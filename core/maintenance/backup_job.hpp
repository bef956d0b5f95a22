#pragma once

#include <filesystem>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/maintenance/backup_event.hpp"

namespace zenthor {

// Copies the game folder into the backup folder: validate, create the backup folder, hold the
// game's writer lock (so no download changes files under the copy), scan, copy what changed,
// write BACKUP-README.txt. Sends Scanned, throttled Progress (at most one per 150 ms) and exactly
// one Finished or Failed. Runs on the calling thread; a cancel is seen before each file and each
// chunk.
void run_backup(const std::filesystem::path& game_folder,
                const std::filesystem::path& backup_folder, const Sender<BackupEvent>& events,
                const CancelFlag& cancel);

// run_backup on a thread of its own, which ends with the job.
void start_backup_job(std::filesystem::path game_folder, std::filesystem::path backup_folder,
                      Sender<BackupEvent> events, CancelFlag cancel);

}  // namespace zenthor
