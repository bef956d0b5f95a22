#pragma once

// What counts as a program of this system, for a downloaded build of the launcher that is to
// replace the running one: a build this system cannot start must never take its place.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

// Whether a file named `file_name` can be a program of this system at all. On Windows: a name
// ending in ".exe" (in any letter case). On Linux: any name but that (a ".exe" is a Windows
// program, and this build is updated from its sources).
bool is_program_name_of_this_system(std::string_view file_name);

// Whether `file` is a program of the same kind as `reference`. On Windows: both begin with the
// "MZ" executable header. On Linux: both are ELF files of the same class and machine.
bool same_program_kind(const std::filesystem::path& file, const std::filesystem::path& reference);

// Makes `file` runnable: the execute permissions on Linux; nothing is needed on Windows.
std::error_code make_runnable(const std::filesystem::path& file);

}  // namespace zenthor::platform
