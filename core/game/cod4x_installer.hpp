#pragma once

// Starting the CoD4x installer the launcher downloaded.

#include <filesystem>

#include "core/foundation/error.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

// Starts the installer directly; when that fails (an installer that must run elevated, or one
// that is not executable here), through the shell's `start /wait`, whose process lives until
// the installer ends. The error of the first attempt is dropped; a failing second start gives
// the system's error in the context "start {installer path}". Run through Wine, it runs in the
// prefix of the game in `game_dir`.
Result<platform::ChildProcess> run_installer(const std::filesystem::path& installer,
                                             const std::filesystem::path& game_dir);

}  // namespace zenthor
