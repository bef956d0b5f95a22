#pragma once

// Starting a program the way every Windows process start here does: the argument list quoted as
// Windows reads it, this process's standard streams handed on.

#include <windows.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zenthor::platform {

struct StartedProcess {
  HANDLE process;  // the caller closes it
  DWORD id;
};

std::expected<StartedProcess, std::error_code> start_windows_process(
    const std::filesystem::path& program, const std::vector<std::wstring>& args,
    const std::optional<std::filesystem::path>& working_dir, DWORD flags);

// UTF-8 arguments as UTF-16 (what does not convert becomes U+FFFD).
std::vector<std::wstring> wide_args(const std::vector<std::string>& args);

}  // namespace zenthor::platform
