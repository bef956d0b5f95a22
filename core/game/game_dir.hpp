#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor {

// A folder holding iw3mp.exe (a regular file) and main (a folder).
bool is_game_dir(const std::filesystem::path& folder);

// Searches Steam libraries, then the common install folders; the first game folder wins.
std::optional<std::filesystem::path> detect_game_dir();

// The "path" values of Steam's libraryfolders.vdf, in file order, duplicates included.
std::vector<std::string> parse_library_folders(std::string_view text);

}  // namespace zenthor
