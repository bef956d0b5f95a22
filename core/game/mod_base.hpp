#pragma once

#include <filesystem>
#include <optional>

namespace zenthor {

// True when a file can be created in `folder` (tested with ".zenthor-launcher-write-test-{pid}").
bool is_writable_dir(const std::filesystem::path& folder);

// The game's per-user data folder: "CallofDuty4MW" in the local application data folder the game
// in `game_folder` sees (on Linux, inside the Wine or Proton prefix it runs in).
std::optional<std::filesystem::path> game_data_dir(const std::filesystem::path& game_folder);

// Where mods/zenthor and usermaps are kept: the game folder, or the game data folder when the
// game folder is read-only. Never fails.
std::filesystem::path mod_base_dir(const std::filesystem::path& game_folder);

}  // namespace zenthor
