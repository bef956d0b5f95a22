/*
 * Prepares a single-program download. It checks the URL and digest, creates the folder, and splits
 * the URL into a mirror base and a file name. It then starts a one-worker run in executable mode
 * whose only job is that name, so every later failure arrives as an event.
 */
#include <string>

#include "core/foundation/file_io.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_run.hpp"

namespace zenthor {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

Result<std::pair<std::string, std::string>> split_url(std::string_view url) {
  std::string_view rest = url;
  while (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
  std::size_t cut = rest.find_last_of("/\\");
  // A URL with no separator at all fails with the short message, without the URL.
  if (cut == std::string_view::npos) return fail("url has no file name");
  // A cut at 0, as in "/setup.exe", would leave an empty base.
  if (cut == 0 || cut + 1 == rest.size()) {
    return fail("url has no file name: " + std::string(url));
  }
  return std::pair{std::string(rest.substr(0, cut)), std::string(rest.substr(cut + 1))};
}

Result<std::filesystem::path> download_single(std::string_view url, std::string_view sha256,
                                              std::uint64_t size,
                                              const std::filesystem::path& folder,
                                              const HttpClientProfile& http,
                                              Sender<DownloadEvent> events, CancelFlag cancel) {
  if (auto allowed = check_executable_download(url, sha256, /*is_public=*/false); !allowed) {
    return fail(std::move(allowed.error()));
  }
  // Done before any thread starts, so a failure here returns with no run and no events.
  if (auto created = create_folders(folder); !created) return fail(std::move(created.error()));
  auto parts = split_url(url);
  if (!parts) return fail(std::move(parts.error()));
  auto [base, name] = std::move(*parts);

  DownloadRequest request{
      .jobs = {FileEntry{.path = name, .size = size, .sha256 = text::ascii_lower(sha256)}},
      .mirrors = {base},
      .dest_dir = folder,
      .workers = 1,
      .executable = true,
      .http = http};
  start_download_run(std::move(request), std::move(events), std::move(cancel));
  // The run has only just started, so the file is there only once FileDone arrives.
  return folder / platform::path_from_utf8(name);
}

}  // namespace zenthor
