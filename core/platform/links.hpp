#pragma once

// Whether a path is itself a link, without following it. On Windows a reparse point whose tag
// is a link's (symbolic link, junction, mount point; see reparse_tag.hpp) counts; on Linux a
// symbolic link (lstat, S_ISLNK).

#include <expected>
#include <filesystem>
#include <system_error>

namespace zenthor::platform {

enum class LinkState { Absent, Link, NotLink };

// Absent when nothing exists at `path` (ENOENT); any other failure is returned as an error.
std::expected<LinkState, std::error_code> link_state(const std::filesystem::path& path);

}  // namespace zenthor::platform
