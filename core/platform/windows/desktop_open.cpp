#include "core/platform/desktop_open.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cctype>
#include <string>

#include "core/platform/path_text.hpp"
#include "core/platform/process.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::error_code open_folder_in_desktop(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(folder, ec);
  if (ec) return ec;
  // The buffer holds MAX_PATH characters; a length of 0 is a failure, and one at or above the
  // buffer size means the directory did not fit, both reported as the last Win32 error.
  std::wstring windows(MAX_PATH, L'\0');
  const UINT length = ::GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (length == 0 || length >= windows.size()) return last_win32_error();
  windows.resize(length);
  ProcessSpec spec;
  spec.program = std::filesystem::path(windows) / L"explorer.exe";
  spec.args = {path_to_utf8(absolute)};
  auto started = start_process(spec);
  if (!started) return started.error();
  started->release();  // explorer.exe is not waited for
  return {};
}

std::error_code open_url_in_desktop(std::string_view url) {
  auto lower = std::string(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  auto wide = utf8_to_wide(url);
  if (!wide) return std::make_error_code(std::errc::invalid_argument);
  // The shell hands the address to the user's browser; values above 32 mean it did.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return win32_error(static_cast<unsigned long>(result));
  return {};
}

}  // namespace zenthor::platform
