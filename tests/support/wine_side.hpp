#pragma once

// Tests under Wine reaching the Linux side: Wine starts Linux programs (by their Z:\ path) like
// Windows ones. For what Wine cannot do itself: making a folder link, and removing a folder
// tree that holds one (Wine's own calls follow such links, into their targets).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zenthor::test {

// The Linux path of a Windows one (its last part need not exist); nothing outside Wine.
std::optional<std::string> linux_path(const std::filesystem::path& path);

// Runs the Linux program `program` (e.g. "/bin/ln") with `args` and waits for it; false when it
// could not be started. Wine does not pass on a Linux program's exit code (nor always wait for
// its end): callers check the effect. Arguments must hold no double quote.
bool run_linux_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace zenthor::test
