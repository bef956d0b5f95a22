#pragma once

// Starting the CoD4x installer the launcher downloaded.

#include <filesystem>

#include "core/foundation/error.hpp"
#include "core/platform/held_file.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

// A started installer and its file, held as it was checked until the installer has ended
// (platform/held_file.hpp). Dropping it lets the file go.
struct RunningInstaller {
  platform::HeldFile file;
  platform::ChildProcess process;
};

// Checks the installer again right before it starts: its size and SHA-256 must still be
// `expected`, read through a handle that is then held. Then starts it directly; when that fails
// (an installer that must run elevated, or one that is not executable here), through the
// shell's start, which lasts until the installer ends. The error of the first attempt is
// dropped. Every failure, a changed file included, is given in the context
// "start {installer path}". Run through Wine, it runs in the prefix of the game in `game_dir`.
Result<RunningInstaller> run_installer(const std::filesystem::path& installer,
                                       const platform::ExpectedFile& expected,
                                       const std::filesystem::path& game_dir);

}  // namespace zenthor
