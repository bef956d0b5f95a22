/*
 * Lists a folder's entries, leaving out "." and "..". For each name it keeps the bytes as they
 * are, records whether they form strict UTF-8, and gives its kind without following links. The
 * kind comes from readdir's d_type, with a fallback to lstat through the folder's descriptor when
 * the file system leaves the type unknown.
 */
#include "core/platform/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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
    // An entry that has gone or cannot be read since readdir counts as Other, and the listing goes
    // on.
    return ItemKind::Other;
  }
  return kind_of_mode(st.st_mode);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    char32_t code;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xe0) == 0xc0) {
      length = 2;
      code = byte & 0x1f;
    } else if ((byte & 0xf0) == 0xe0) {
      length = 3;
      code = byte & 0x0f;
    } else if ((byte & 0xf8) == 0xf0) {
      length = 4;
      code = byte & 0x07;
    } else {
      // A continuation byte, or a byte from F8 to FF, cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the name is not UTF-8.
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Indexed by sequence length: C0 80 decodes to 0, which is below 0x80, so this two-byte
    // overlong form is refused; indexes 0 and 1 are never used.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::expected<std::vector<FolderItem>, std::error_code> list_folder(
    const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::vector<FolderItem> items;
  for (;;) {
    // errno is cleared first because readdir returns null both at the end and on an error, and
    // only errno tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string name = entry->d_name;
    bool unicode = is_utf8(name);
    items.push_back({std::move(name), unicode, kind_of(dir, entry)});
  }
  // Saved before closedir, which may change errno.
  int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(std::error_code(err, std::generic_category()));
  return items;
}

}  // namespace zenthor::platform
