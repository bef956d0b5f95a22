#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zenthor {

// What the settings screen knows about the folder typed into its game folder field. It is
// looked at again only when the trimmed text changes, so typing does not touch the disk on
// every frame.
struct GameDirCheck {
  std::optional<std::string> checked;  // the trimmed text last looked at; none before the first
  bool valid = false;                  // it passed is_game_dir
  // Where mod files would go for that folder (the folder itself unless it is read-only).
  std::optional<std::filesystem::path> mod_base;
};

}  // namespace zenthor
