#include "core/platform/environment.hpp"

#include <windows.h>

#include "core/platform/windows/wide_text.hpp"

namespace zenthor::platform {

std::optional<std::string> env_var(std::string_view name) {
  auto wide_name = utf8_to_wide(name);
  if (!wide_name) return std::nullopt;
  // The process's own block, in UTF-16 (the C runtime's copy is in the ANSI code page).
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD needed = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (needed == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set and empty
    }
    if (needed < value.size()) {
      value.resize(needed);
      return wide_to_utf8_lenient(value);
    }
    value.resize(needed);
  }
}

}  // namespace zenthor::platform
