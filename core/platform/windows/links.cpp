#include "core/platform/links.hpp"

#include <windows.h>

#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<LinkState, std::error_code> link_state(const std::filesystem::path& path) {
  // The attributes of the name itself: a reparse point is never followed by this call.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return LinkState::Absent;
    return std::unexpected(win32_error(error));
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? LinkState::Link : LinkState::NotLink;
}

}  // namespace zenthor::platform
