#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "core/foundation/error.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/folder_handle.hpp"

namespace zenthor {

// Appends each "/"-separated piece of a file list path to `base` as one component.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);

// Refuses a destination under `base` that passes through a link: the base folder itself and
// every folder and file on the way to `relative` (those that exist) must not be links.
// Errors: "download destination contains a link: {path}", "inspect {path}" above the system error.
Status check_destination(const std::filesystem::path& base, std::string_view relative);

// check_destination for many paths under one base at one moment (a scan): each folder on the way
// is inspected once, however many files it holds. The last piece of each path, the file itself,
// is left to the caller, who inspects it anyway (file_status).
class FolderLinkGuard {
 public:
  explicit FolderLinkGuard(std::filesystem::path base);
  ~FolderLinkGuard();
  FolderLinkGuard(const FolderLinkGuard&) = delete;
  FolderLinkGuard& operator=(const FolderLinkGuard&) = delete;

  // The base folder and every folder of `relative` before its last piece, in that order.
  Status check_folders(std::string_view relative);

  // What platform::link_status says of base/relative (a link is not followed), read through a
  // handle on the file's folder while the list goes on in the same folder: a check looks at
  // every listed file, and a name alone is found quicker than a whole path.
  std::expected<platform::FileStatus, std::error_code> file_status(std::string_view relative);

 private:
  std::filesystem::path base_;
  std::unordered_set<std::string> clear_;       // relative folders already found free of links
  std::optional<std::string> last_clear_;       // the folder of the last path found free of links
  std::optional<std::string> open_folder_;      // the folder last opened (or tried), relative
  std::optional<platform::FolderHandle> open_;  // empty when it could not be opened
};

}  // namespace zenthor
