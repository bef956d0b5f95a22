#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_event.hpp"

namespace zenthor {

struct DownloadRequest {
  std::vector<FileEntry> jobs;       // started in this order
  std::vector<std::string> mirrors;  // the file list's mirrors: they share the run's load
  std::vector<std::string> fallback_mirrors = {};  // for a file once every mirror failed it
  std::filesystem::path dest_dir;                  // each job's path is resolved under it
  std::size_t workers = 6;                         // clamped to 1..16
  bool executable = false;                         // single-program mode: the name must end in .exe
  HttpClientProfile http = launcher_http_profile();
};

// Starts the workers and the coordinator and returns at once. Events arrive on `events`;
// Finished is always the last one.
void start_download_run(DownloadRequest request, Sender<DownloadEvent> events, CancelFlag cancel);

// Downloads one program (an installer, a launcher build) with the same machinery. Validates and
// prepares before any thread starts; returns where the file will be once FileDone arrives.
Result<std::filesystem::path> download_single(std::string_view url, std::string_view sha256,
                                              std::uint64_t size,
                                              const std::filesystem::path& folder,
                                              const HttpClientProfile& http,
                                              Sender<DownloadEvent> events, CancelFlag cancel);

// "https://host/dir/setup.exe" -> {"https://host/dir", "setup.exe"}. Error: "url has no file name".
Result<std::pair<std::string, std::string>> split_url(std::string_view url);

}  // namespace zenthor
