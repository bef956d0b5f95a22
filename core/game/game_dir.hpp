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

// The steps of the search, in the order they are tried (exposed for tests):
// folders where Steam may be installed (they need not exist);
std::vector<std::filesystem::path> steam_roots();
// the existing roots and the libraries their libraryfolders.vdf names, each folder once;
std::vector<std::filesystem::path> steam_libraries(const std::vector<std::filesystem::path>& roots);
// the folders that may hold the game: Steam copies first, then the usual install folders.
std::vector<std::filesystem::path> game_dir_candidates(
    const std::vector<std::filesystem::path>& libraries);

}  // namespace zenthor
