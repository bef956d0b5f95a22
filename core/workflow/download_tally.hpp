#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_event.hpp"
#include "core/sync/download_run.hpp"
#include "core/sync/hash_cache.hpp"

namespace zenthor {

// The bytes of `files` together. Never wraps: a sum past the largest value stays there.
std::uint64_t total_size(const std::vector<FileEntry>& files);

// Writes "downloading {n} files, {bytes} bytes" and starts the run.
void start_files_download(DownloadRequest request, Sender<DownloadEvent> events, CancelFlag cancel);

struct FailedFile {
  std::string path;
  std::string message;
  friend bool operator==(const FailedFile&, const FailedFile&) = default;
};

// What a download run's events mean for the hash cache and the log, whoever follows the run:
// a verified digest goes into `cache` (when given), a failure is logged and added to `failures`.
void tally_download_event(const DownloadEvent& event, const std::filesystem::path& files_root,
                          HashCache* cache, std::vector<FailedFile>& failures);

// The run's end: saves `cache` when given one and writes "download finished: …". A failed save
// is logged and retried by the next check, which saves a cache that is still dirty.
void finish_download(const DownloadEvent::Finished& finished, HashCache* cache);

// The run's result as the player reads it: "{ok} files updated", "Download cancelled. Partial
// files resume next time." or "{failed} of {all} files failed. First: {path} ({message})".
std::string download_summary(const DownloadEvent::Finished& finished,
                             const std::vector<FailedFile>& failures);

}  // namespace zenthor
