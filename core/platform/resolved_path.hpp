#pragma once

// A path with every link on the way resolved, for telling whether two folders are the same or
// one lies inside the other however the player named them.

#include <expected>
#include <filesystem>
#include <system_error>

namespace zenthor::platform {

// The absolute path `path` leads to, links and reparse points resolved; it must exist. On Linux
// std::filesystem::canonical; on Windows the final path of the opened file
// (GetFinalPathNameByHandleW), as the standard library there does not resolve reparse points.
std::expected<std::filesystem::path, std::error_code> resolved_path(
    const std::filesystem::path& path);

}  // namespace zenthor::platform
