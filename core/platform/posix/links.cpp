/*
 * Tells a symbolic link from anything else at a path by using lstat, which looks at the link
 * itself; a missing path is Absent, not an error.
 */
#include "core/platform/links.hpp"

#include <cerrno>

#include <sys/stat.h>

namespace zenthor::platform {

std::expected<LinkState, std::error_code> link_state(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return LinkState::Absent;
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  return S_ISLNK(st.st_mode) ? LinkState::Link : LinkState::NotLink;
}

}  // namespace zenthor::platform
