#include "core/platform/process_info.hpp"

#include <windows.h>

#include <string>

namespace zenthor::platform {

std::optional<std::filesystem::path> executable_path() {
  // The buffer grows until the whole path fits (long paths exceed MAX_PATH).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32'768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

unsigned long current_pid() { return ::GetCurrentProcessId(); }

}  // namespace zenthor::platform
