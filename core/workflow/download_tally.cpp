/*
 * Follows a download run for whoever shows it: it sizes the work for the log, starts the run,
 * records each verified file's digest in the hash cache, collects failures, saves the cache at the
 * end and words the result. Each event goes through tally_download_event in order; the Finished
 * event then goes to finish_download and, with the failures collected so far, to download_summary.
 */
#include "core/workflow/download_tally.hpp"

#include <limits>
#include <utility>
#include <variant>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

std::uint64_t total_size(const std::vector<FileEntry>& files) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  for (const FileEntry& file : files) {
    // This is a saturating add. The size is compared with the room left, so total + size is never
    // computed when it would wrap; with total at max−5, a 10-byte file pins the sum at max.
    total = file.size > kLargest - total ? kLargest : total + file.size;
  }
  return total;
}

void start_files_download(DownloadRequest request, Sender<DownloadEvent> events,
                          CancelFlag cancel) {
  log_line("downloading " + std::to_string(request.jobs.size()) + " files, " +
           std::to_string(total_size(request.jobs)) + " bytes");
  start_download_run(std::move(request), std::move(events), std::move(cancel));
}

void tally_download_event(const DownloadEvent& event, const std::filesystem::path& files_root,
                          HashCache* cache, std::vector<FailedFile>& failures) {
  if (const auto* done = std::get_if<DownloadEvent::FileDone>(&event.value)) {
    // The cache is optional. The digest is recorded under the list's path and its full path under
    // files_root.
    if (cache) cache->record(done->path, join_relative(files_root, done->path), done->sha256);
  } else if (const auto* failed = std::get_if<DownloadEvent::FileFailed>(&event.value)) {
    log_line("failed " + failed->path + ": " + failed->message);
    failures.push_back({failed->path, failed->message});
  }
}

void finish_download(const DownloadEvent::Finished& finished, HashCache* cache) {
  if (cache) {
    if (auto saved = cache->save(AppPaths::hash_cache_file()); !saved) {
      log_line("could not save the hash cache: " + saved.error().to_string());
    }
  }
  log_line("download finished: ok=" + std::to_string(finished.ok) +
           " failed=" + std::to_string(finished.failed) +
           " cancelled=" + (finished.cancelled ? "true" : "false"));
}

std::string download_summary(const DownloadEvent::Finished& finished,
                             const std::vector<FailedFile>& failures) {
  if (finished.cancelled) return "Download cancelled. Partial files resume next time.";
  if (failures.empty()) return std::to_string(finished.ok) + " files updated";
  const FailedFile& first = failures.front();
  // The total counts failures plus successes: 2 failed and 8 ok gives "2 of 10 files failed".
  return std::to_string(failures.size()) + " of " + std::to_string(failures.size() + finished.ok) +
         " files failed. First: " + first.path + " (" + first.message + ")";
}

}  // namespace zenthor
