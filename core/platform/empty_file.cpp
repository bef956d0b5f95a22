#include "core/platform/empty_file.hpp"

#include <string>

#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor::platform {

std::error_code create_empty_file(const std::filesystem::path& path) {
  // The folder under test is taken as named, a link included; only the file's own name is never
  // followed.
  auto folder = FolderHandle::open_following(path.parent_path().empty() ? std::filesystem::path(".")
                                                                        : path.parent_path());
  if (!folder) return folder.error();
  const std::string name = path_to_utf8(path.filename());
  if (auto removed = folder->remove_file(name);
      removed && removed != std::errc::no_such_file_or_directory) {
    return removed;
  }
  auto file = folder->open_file(name, FileOpen::CreateNew);
  if (!file) return file.error();
  return {};
}

}  // namespace zenthor::platform
