#pragma once

// Whether a file can be read by no one but its owner, as the system itself says: its mode on
// Linux; on Windows a protected access list (nothing inherited from the folder) whose only
// entry grants the current user.

#include <filesystem>
#include <string>

namespace zenthor::test {

// Empty when only the owner can read `path`; otherwise what lets others in.
std::string who_else_can_read(const std::filesystem::path& path);

}  // namespace zenthor::test
