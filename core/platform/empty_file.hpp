#pragma once

#include <filesystem>
#include <system_error>

namespace zenthor::platform {

// Creates a new empty file at `path` and closes it. Whatever entry had that name before is
// removed first without being followed (a link itself goes, never what it points to); the file
// is then created exclusively and never through a link, so nothing else is ever written.
std::error_code create_empty_file(const std::filesystem::path& path);

}  // namespace zenthor::platform
