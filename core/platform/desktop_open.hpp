#pragma once

// Handing a folder or a web address to the desktop (the file manager, the browser).
// On Windows: explorer.exe for folders. On Linux: `xdg-open {target}` for both. The helper is
// not waited for; it is reaped in the background.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

// Opens a folder in the file manager. Only a failure to start the helper is reported.
std::error_code open_folder_in_desktop(const std::filesystem::path& folder);

// Opens an http(s) address in the user's browser; anything else is refused with
// invalid_argument. Otherwise only a failure to start the helper is reported.
std::error_code open_url_in_desktop(std::string_view url);

}  // namespace zenthor::platform
