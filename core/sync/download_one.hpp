#pragma once

// Brings one file of a download run into place: tries the mirrors in order, resumes from the
// ".part" file beside the destination, and renames it over the destination only once its size
// and SHA-256 match the file list.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_event.hpp"

namespace zenthor {

class MirrorSet;
class SplitBoard;

// What every file of a run needs besides the file itself. Each worker holds its own copy.
struct DownloadContext {
  std::filesystem::path dest_dir;
  std::vector<std::string> mirrors;                // as written in the file list
  std::vector<std::string> fallback_mirrors = {};  // only once every one of `mirrors` failed
  bool executable = false;                         // single programs: a plain name ending in .exe
  CancelFlag cancel;
  Sender<DownloadEvent> events;
  HttpClientProfile http;  // each worker makes its own client from it
  // Where a run's workers find ranges of files in flight to take over; none for a single worker.
  std::shared_ptr<SplitBoard> board = nullptr;
  // The run's mirrors and the load each carries, shared by its workers; none for a file on its
  // own, which tries the mirrors in list order.
  std::shared_ptr<MirrorSet> mirror_set = nullptr;
};

// The partial file a destination is downloaded into: "{destination}.part" beside it.
std::filesystem::path partial_path(const std::filesystem::path& destination);

// Sends Started and Progress for `job` while it runs. Returns the verified digest (lower case),
// or the error of the last mirror tried (or of the first failure that ends the job at once).
Result<std::string> download_one(const DownloadContext& context, HttpClient& client,
                                 const FileEntry& job);

}  // namespace zenthor
