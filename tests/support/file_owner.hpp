#pragma once

// Who owns a file, for the tests of folders that must be the user's own (Linux only: Windows
// folders have no owner id and mode bits). The tests run as root, which can give a file away.

#include <cstdint>
#include <filesystem>

namespace zenthor::test {

// The user id the tests run as.
std::uint32_t this_user_id();
// The owner of `path` itself (a link is not followed).
std::uint32_t owner_of(const std::filesystem::path& path);
// Hands `path` itself to the unprivileged user "nobody" (65534); a link is not followed.
void give_to_another_user(const std::filesystem::path& path);

}  // namespace zenthor::test
