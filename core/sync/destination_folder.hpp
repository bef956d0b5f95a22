#pragma once

// Where one file of a run is written: the folders from the run's destination folder down to
// the file, each opened by name from the one above it and never through a link. Every write of
// a download goes through the folder handle this gives, so a link planted at any point, before
// or during the transfer, is refused rather than followed out of the game folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/platform/folder_handle.hpp"

namespace zenthor {

class DestinationFolder {
 public:
  // `relative` is the file list path of the file, resolved under `root`.
  DestinationFolder(std::filesystem::path root, std::string_view relative);

  // Opens the root and each folder below it down to the file's folder; `create` makes missing
  // ones. Errors: "download destination contains a link: {path}", or "create {folder}" /
  // "open {folder}" above the system error.
  Result<platform::FolderHandle> open(bool create) const;

  // Whether `held` is still the folder the names lead to now. Error: the link message when a
  // link has taken the place of a folder on the way, "{folder} was replaced during the download"
  // when another folder has.
  Status still_leads_to(const platform::FolderHandle& held) const;

  const std::filesystem::path& folder_path() const { return folder_; }
  const std::string& file_name() const { return file_name_; }
  std::string partial_name() const { return file_name_ + ".part"; }
  std::filesystem::path destination() const;
  std::filesystem::path partial() const;

 private:
  std::filesystem::path root_;
  std::vector<std::string> folders_;  // pieces between the root and the file
  std::filesystem::path folder_;
  std::string file_name_;
};

// "download destination contains a link: {path}".
Error link_error(const std::filesystem::path& path);

// A failed handle operation on `path` in words: a refused link as link_error, a refused
// non-regular file as "{path} is not a regular file", anything else as the system error below
// `context`.
Error handle_error(const std::error_code& code, const std::filesystem::path& path,
                   std::string context);

}  // namespace zenthor
