#pragma once

// Handing this process over to another program: a front end that runs a sibling program for
// one command, with the same standard streams, environment, signals and exit status.
//
// On Linux the program replaces this process image (execv; the process id stays). On Windows,
// which has no such call, it is started, waited for, and its exit code becomes this process's.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zenthor::platform {

// The program called `name` in the folder of the running executable (on Windows with ".exe"),
// or nothing when the running executable's path is unknown.
std::optional<std::filesystem::path> sibling_program(std::string_view name);

// Runs `program` with `args` (not including the program itself) in place of this process.
// Returns only when that failed, with the system's reason.
std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args);

}  // namespace zenthor::platform
