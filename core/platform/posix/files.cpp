#include "core/platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include <sys/stat.h>

#include "core/platform/file_handle.hpp"
#include "core/platform/handle_errors.hpp"

namespace zenthor::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes every byte, retrying interrupted and short writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::error_code write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return last_error();
  std::error_code error;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code append_whole(const std::filesystem::path& path, std::string_view bytes) {
  // A link planted at the log's name is refused rather than appended through; a pipe there is
  // neither waited on at the open (O_NONBLOCK) nor written to.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0644);
  if (fd < 0) return errno == ENXIO ? not_regular_file() : last_error();
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return not_regular_file();
  }
  // O_APPEND makes the offset and the write one step; a single write() keeps the line whole.
  std::error_code error;
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) error = last_error();
  ::close(fd);
  return error;
}

}  // namespace zenthor::platform
