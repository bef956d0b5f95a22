#pragma once

// Win32 and NT status codes as the error codes the rest of the program compares with std::errc:
// the common failures become their portable (generic) codes, the rest keep the system's own
// code and message (system_category).

#include <filesystem>
#include <system_error>

namespace zenthor::platform {

std::error_code win32_error(unsigned long code);
// win32_error(GetLastError()).
std::error_code last_win32_error();
// The error of a call on `path` that failed with `code`. Windows says "path not found" both when
// a folder on the way is missing and when it is a file; the second becomes not_a_directory, as on
// Linux (ENOTDIR), since nothing could ever be made there.
std::error_code win32_path_error(unsigned long code, const std::filesystem::path& path);
// An NTSTATUS from the native file calls, through the system's own NT-to-Win32 table.
std::error_code nt_status_error(long status);

}  // namespace zenthor::platform
