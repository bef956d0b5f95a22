#pragma once

#include <filesystem>

#include "core/foundation/error.hpp"

namespace zenthor {

// Whether `backup_folder` may receive a copy of `game_folder`: the game folder must be one, the
// backup folder must be named, and neither may hold the other. Both sides are compared in their
// canonical form (links, "." and ".." resolved). Checked before a backup starts and again by the
// job.
Status validate_backup(const std::filesystem::path& game_folder,
                       const std::filesystem::path& backup_folder);

}  // namespace zenthor
