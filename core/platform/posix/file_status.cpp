/*
 * Translates stat results into FileStatus, either for a path followed through links (file_status)
 * or for a link itself (link_status).
 */
#include "core/platform/file_status.hpp"

#include <cerrno>

#include <sys/stat.h>

#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {
// A kind other than regular file, folder or link keeps FileStatus's default kind.
FileStatus status_from_stat(const struct stat& st) {
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    status.kind = FileKind::Link;
  }
  status.size = static_cast<std::uint64_t>(st.st_size);
  // The modification time keeps nanoseconds from st_mtim; the size is copied whatever the kind.
  status.mtime_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  status.mtime_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  return status;
}

std::expected<FileStatus, std::error_code> file_status(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  return status_from_stat(st);
}

// lstat reports a link as itself, of kind Link, rather than the file it points to.
std::expected<FileStatus, std::error_code> link_status(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  return status_from_stat(st);
}

}  // namespace zenthor::platform
