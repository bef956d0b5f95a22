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

// Moves each stray (a file at the top of `mod_base`/mods/zenthor) into "_not_on_server" beside
// it; nothing is deleted, an older copy there is kept under a free name. Returns how many moved.
// Holds the mod base's writer lock meanwhile ("another launcher is updating {folder}"); moves
// only through the folders as opened from the mod base without following links, so a link at
// mods/zenthor, at "_not_on_server" or at a stray is refused ("download destination contains a
// link: {path}"). Stops at the first failure ("move {path} aside" above the cause).
Result<std::size_t> move_strays_aside(const std::filesystem::path& mod_base,
                                      const std::vector<std::filesystem::path>& strays);

// The same with the mod base taken from the strays' own paths.
Result<std::size_t> move_strays_aside(const std::vector<std::filesystem::path>& strays);

}  // namespace zenthor
