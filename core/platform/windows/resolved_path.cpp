#include "core/platform/resolved_path.hpp"

#include <windows.h>

#include <string>

#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<std::filesystem::path, std::error_code> resolved_path(
    const std::filesystem::path& path) {
  // Opened for nothing but its name, following every reparse point; a folder needs the backup
  // flag to be opened at all.
  HANDLE handle = ::CreateFileW(std::filesystem::absolute(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(win32_path_error(::GetLastError(), path));
  }
  NativeHandle owned(handle);
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::unexpected(last_win32_error());
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  // "\\?\C:\..." as the plain "C:\..."; "\\?\UNC\server\share" as "\\server\share".
  if (name.starts_with(L"\\\\?\\UNC\\")) {
    name = L"\\\\" + name.substr(8);
  } else if (name.starts_with(L"\\\\?\\")) {
    name = name.substr(4);
  }
  return std::filesystem::path(name);
}

}  // namespace zenthor::platform
