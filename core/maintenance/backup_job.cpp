/*
 * Runs a backup on a detached thread and reports to the GUI through events. back_up validates the
 * folders, creates the backup folder, holds the writer lock on the mod folder when it exists,
 * scans, sends one Scanned, copies every file with BackupCopier while sending throttled Progress,
 * then writes the readme. run_backup turns that result, or a thrown std::exception, into one
 * Finished or Failed event.
 */
#include "core/maintenance/backup_job.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "core/game/mod_base.hpp"
#include "core/maintenance/backup_copy.hpp"
#include "core/maintenance/backup_readme.hpp"
#include "core/maintenance/backup_scan.hpp"
#include "core/maintenance/backup_validation.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/resolved_path.hpp"
#include "core/sync/writer_lock.hpp"

namespace fs = std::filesystem;

namespace zenthor {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(150);

// Written beside the copy and renamed over the old readme, never through a link.
Status write_readme(const fs::path& backup_folder, const std::string& text) {
  auto resolved = platform::resolved_path(backup_folder);
  if (!resolved) return fail(Error::system(resolved.error()));
  auto folder = platform::FolderHandle::open(*resolved);
  if (!folder) return fail(Error::system(folder.error()));
  const std::string part_name = std::string(kBackupReadmeName) + ".part";
  (void)folder->remove_file(part_name);
  auto file = folder->open_file(part_name, platform::FileOpen::CreateNew);
  if (!file) return fail(Error::system(file.error()));
  const std::error_code written = file->write_all(text);
  // The file is closed before the rename, as BackupCopier does with its .part.
  file = std::unexpected(std::error_code());
  if (written) {
    (void)folder->remove_file(part_name);
    return fail(Error::system(written));
  }
  if (auto moved = folder->rename(part_name, *folder, kBackupReadmeName); moved) {
    return fail(Error::system(moved));
  }
  return {};
}

Result<BackupEvent::Finished> back_up(const fs::path& game_folder, const fs::path& backup_folder,
                                      const Sender<BackupEvent>& events, const CancelFlag& cancel) {
  if (auto valid = validate_backup(game_folder, backup_folder); !valid) {
    return fail(std::move(valid.error()));
  }
  std::error_code ec;
  fs::create_directories(backup_folder, ec);
  if (ec) return fail(Error::system(ec).context("create " + platform::path_to_utf8(backup_folder)));

  // No download may change the game's files under the copy. A mod folder that does not exist
  // yet has no writer to keep out.
  std::optional<platform::FolderLock> lock;
  // The lock lives in this optional until back_up returns, so it covers the scan, every copy and
  // the readme.
  if (const fs::path mod_base = mod_base_dir(game_folder); fs::is_directory(mod_base, ec)) {
    auto locked = lock_for_writing(mod_base);
    if (!locked) return fail(std::move(locked.error()));
    lock.emplace(std::move(*locked));
  }

  auto scan = scan_for_backup(game_folder);
  if (!scan) return fail(std::move(scan.error()));
  events.send({BackupEvent::Scanned{scan->files.size(), scan->total_bytes}});

  auto copier = BackupCopier::open(game_folder, backup_folder, cancel);
  if (!copier) return fail(std::move(copier.error()));

  // total_bytes and files_skipped come straight from the scan; only the two file counts grow in
  // the loop.
  BackupEvent::Finished counts{0, 0, scan->total_bytes, scan->skipped};
  std::uint64_t bytes_done = 0;
  std::uint64_t files_done = 0;
  auto last_progress = std::chrono::steady_clock::now();
  const BackupFile* current = nullptr;
  // At most one Progress per 150 ms: last_progress starts at now, so the first comes no sooner
  // than 150 ms in, and the last files may finish without one. current is set before bring_over
  // can call on_bytes.
  auto report_when_due = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress < kProgressInterval) return;
    last_progress = now;
    events.send(
        {BackupEvent::Progress{platform::path_to_utf8(current->relative), bytes_done, files_done}});
  };
  auto on_bytes = [&](std::uint64_t chunk) {
    bytes_done += chunk;
    report_when_due();
  };

  for (const BackupFile& file : scan->files) {
    // Cancel is checked per file here and per chunk inside the copier; both fail with "cancelled".
    if (cancel.is_cancelled()) return fail("cancelled");
    current = &file;
    auto outcome = copier->bring_over(file, on_bytes);
    if (!outcome) return fail(std::move(outcome.error()));
    if (*outcome == BackupCopier::Outcome::Unchanged) {
      ++counts.files_unchanged;
      // An unchanged file counts its full size as done, so bytes_done reaches total_bytes even
      // when nothing is copied.
      bytes_done += file.size;
    } else {
      ++counts.files_copied;
    }
    ++files_done;
    report_when_due();
  }

  if (auto written = write_readme(
          backup_folder, backup_readme_text(game_folder, scan->files.size(), scan->total_bytes));
      !written) {
    return fail(std::move(written.error()).context("write the backup readme"));
  }
  return counts;
}

}  // namespace

void run_backup(const fs::path& game_folder, const fs::path& backup_folder,
                const Sender<BackupEvent>& events, const CancelFlag& cancel) {
  // A library call that throws ends this job as a failed backup, never the launcher.
  Result<BackupEvent::Finished> finished = [&]() -> Result<BackupEvent::Finished> {
    try {
      return back_up(game_folder, backup_folder, events, cancel);
    } catch (const std::exception& error) {
      return fail(std::string("the backup stopped: ") + error.what());
    }
  }();
  if (finished) {
    events.send({*finished});
  } else {
    events.send({BackupEvent::Failed{finished.error().to_string()}});
  }
}

void start_backup_job(fs::path game_folder, fs::path backup_folder, Sender<BackupEvent> events,
                      CancelFlag cancel) {
  // The thread owns moved copies of all four arguments, so the caller's objects may go away once
  // this returns; being detached, it is never joined.
  std::thread([game_folder = std::move(game_folder), backup_folder = std::move(backup_folder),
               events = std::move(events), cancel = std::move(cancel)] {
    run_backup(game_folder, backup_folder, events, cancel);
  }).detach();
}

}  // namespace zenthor
