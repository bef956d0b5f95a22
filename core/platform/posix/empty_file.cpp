/*
 * Creates a file, or empties one already there, with mode 0644 before the umask, retrying an open
 * cut short by a signal.
 */
#include "core/platform/empty_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zenthor::platform {

std::error_code create_empty_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {errno, std::generic_category()};
  ::close(fd);
  return {};
}

}  // namespace zenthor::platform
