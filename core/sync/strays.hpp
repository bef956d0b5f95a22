#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// The IWD archives at the top of `mod_base`/mods/zenthor whose names (compared without ASCII case)
// the list does not have, as full paths in byte order. Folders, links and other files are never
// strays; a folder that cannot be listed has none.
std::vector<std::filesystem::path> find_strays(const Manifest& manifest,
                                               const std::filesystem::path& mod_base);

// Moves each stray into "_not_on_server" beside it; nothing is deleted. Returns how many moved.
// Stops at the first failure ("move {path} aside" above the system error).
Result<std::size_t> move_strays_aside(const std::vector<std::filesystem::path>& strays);

}  // namespace zenthor
