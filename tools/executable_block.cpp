/*
 * Describes a launcher or COD4X program file for a file list. It opens the file once and takes
 * both its size and its SHA-256 from that one handle, then checks the download URL against the
 * list rules. Each failure is wrapped with the command-line option it came from.
 */
#include "tools/executable_block.hpp"

#include "core/manifest/rules.hpp"
#include "core/platform/file_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/file_hash.hpp"

namespace zenthor::cli {

Result<ExecutableFile> describe_executable(const std::string& option, const std::string& file,
                                           const std::string& url, bool is_public) {
  const std::string file_context = "--" + option + "-file " + file;
  const auto path = platform::path_from_utf8(file);
  // Size and digest from one open file, so that both describe the same bytes.
  auto opened = platform::FileHandle::open_for_reading(path);
  if (!opened) return fail(Error::system(opened.error()).context(file_context));
  auto status = opened->status();
  if (!status) return fail(Error::system(status.error()).context(file_context));
  Result<std::string> digest = file_sha256(*opened, path);
  if (!digest) return fail(std::move(digest.error()).context(file_context));
  // The URL rules are given the digest and whether the list is public.
  if (Status rules = check_executable_download(url, *digest, is_public); !rules) {
    return fail(std::move(rules.error()).context("--" + option + "-url " + url));
  }
  return ExecutableFile{.size = status->size, .sha256 = std::move(*digest)};
}

}  // namespace zenthor::cli
