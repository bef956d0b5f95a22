#pragma once

#include <filesystem>
#include <optional>

namespace zenthor::platform {

// Full path of the running executable (GetModuleFileName on Windows, /proc/self/exe on Linux),
// or nothing when the system cannot tell.
std::optional<std::filesystem::path> executable_path();

// The running process's id.
unsigned long current_pid();

}  // namespace zenthor::platform
