#include "core/platform/file_status.hpp"

#include <cerrno>

#include <sys/stat.h>

namespace zenthor::platform {

std::expected<FileStatus, std::error_code> file_status(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::Directory;
  }
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.mtime_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  status.mtime_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  return status;
}

}  // namespace zenthor::platform
