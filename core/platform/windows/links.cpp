#include "core/platform/links.hpp"

#include <windows.h>

#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<LinkState, std::error_code> link_state(const std::filesystem::path& path) {
  // The attributes of the name itself: a reparse point is never followed by this call.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    const std::error_code code = win32_path_error(error, path);
    if (code == std::errc::no_such_file_or_directory) return LinkState::Absent;
    return std::unexpected(code);
  }
  // Only a reparse point whose tag is a link's counts (a deduplicated file is the file itself).
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return LinkState::NotLink;
  return name_is_link(path) ? LinkState::Link : LinkState::NotLink;
}

}  // namespace zenthor::platform
