#pragma once

#include <filesystem>
#include <system_error>

namespace zenthor::platform {

// Creates `path` for writing (truncating an existing file) and closes it again.
std::error_code create_empty_file(const std::filesystem::path& path);

}  // namespace zenthor::platform
