#pragma once

// Replacing the running launcher with a downloaded build, and removing what the swap left.

#include <filesystem>

#include "core/foundation/error.hpp"
#include "core/platform/held_file.hpp"

namespace zenthor {

// The running executable's path; error "locate the running launcher" when the system cannot
// tell.
Result<std::filesystem::path> running_launcher();

// "launcher-update" beside the running executable (error "launcher folder" when it has none).
Result<std::filesystem::path> launcher_update_folder();

// launcher.exe -> launcher.old.exe; a name without extension gets ".old" appended.
std::filesystem::path old_executable_path(const std::filesystem::path& executable);

// The swap at `executable`: `downloaded` checked again (its size and SHA-256 must still be
// `expected`, read through a handle held until the new build has started: a changed file is
// refused before anything moves, in the context "check the downloaded launcher"), the old build
// aside to old_executable_path, the checked file in its place, started with "--updated", the
// emptied update folder removed. Each failure puts back what had been moved and names its step.
// Returns once the new build has started.
Status swap_in_update(const std::filesystem::path& executable,
                      const std::filesystem::path& downloaded,
                      const platform::ExpectedFile& expected);

// swap_in_update for the running launcher, then this process ends with exit code 0 at once.
// Returns only the error of a failed swap.
Error apply_update(const std::filesystem::path& downloaded, const platform::ExpectedFile& expected);

// Deletes the old executable a swap left beside `executable`, retrying up to 10 times 200 ms
// apart while the previous process may still hold it. Reports nothing.
void remove_old_executable(const std::filesystem::path& executable);

// remove_old_executable for the running launcher; run at every start, before the window opens.
void cleanup_old_launcher();

}  // namespace zenthor
