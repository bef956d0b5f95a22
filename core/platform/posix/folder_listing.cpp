#include "core/platform/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace zenthor::platform {
namespace {

ItemKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return ItemKind::File;
  if (S_ISDIR(mode)) return ItemKind::Folder;
  if (S_ISLNK(mode)) return ItemKind::Link;
  return ItemKind::Other;
}

// The kind without following a link; d_type when the file system fills it in, else lstat.
ItemKind kind_of(DIR* dir, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG:
      return ItemKind::File;
    case DT_DIR:
      return ItemKind::Folder;
    case DT_LNK:
      return ItemKind::Link;
    case DT_UNKNOWN:
      break;
    default:
      return ItemKind::Other;
  }
  struct stat st;
  if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ItemKind::Other;
  }
  return kind_of_mode(st.st_mode);
}

}  // namespace

std::expected<std::vector<FolderItem>, std::error_code> list_folder(
    const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::vector<FolderItem> items;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    items.push_back({entry->d_name, kind_of(dir, entry)});
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(std::error_code(err, std::generic_category()));
  return items;
}

}  // namespace zenthor::platform
