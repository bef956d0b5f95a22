#pragma once

// The first bytes of a file, for telling file formats apart by their headers.

#include <filesystem>
#include <optional>
#include <string>

namespace zenthor::platform {

// The first `count` bytes of `path` (following links); none when it cannot be read or is
// shorter.
std::optional<std::string> file_head(const std::filesystem::path& path, std::size_t count);

}  // namespace zenthor::platform
