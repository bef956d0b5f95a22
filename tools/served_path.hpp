#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

namespace zenthor::cli {

enum class ServedPathProblem {
  Refused,   // leaves the folder, or passes through a link
  NotFound,  // no regular file there
};

// The file a request path names under `root`: "/" followed by "/"-separated names, none of them
// empty, "." or "..", none holding a backslash or a colon (a drive or a stream on Windows), each
// step a real folder (not a link) and the last a regular file.
std::expected<std::filesystem::path, ServedPathProblem> resolve_served_path(
    const std::filesystem::path& root, std::string_view request_path);

}  // namespace zenthor::cli
