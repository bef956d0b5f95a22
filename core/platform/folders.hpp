#pragma once

// The per-user folders the launcher keeps its files in.
//
// On Windows these are the shell's known folders. On Linux (where players run the game through
// Wine or Proton) they map to:
//   LocalAppData  $XDG_DATA_HOME when absolute, else $HOME/.local/share
//   Documents     $XDG_DOCUMENTS_DIR when absolute, else the XDG_DOCUMENTS_DIR entry of
//                 user-dirs.dirs ($XDG_CONFIG_HOME or $HOME/.config), else $HOME/Documents;
//                 available only when that folder exists (many Linux accounts have none, and
//                 a missing Documents folder is unavailable on Windows too)
//   Profile       $HOME
// A variable that is unset, empty or not an absolute path counts as unset; a folder derived
// only from unset variables is unavailable.

#include <filesystem>
#include <optional>

namespace zenthor::platform {

enum class KnownFolder { LocalAppData, Documents, Profile };

std::optional<std::filesystem::path> known_folder(KnownFolder folder);

// The system's temporary folder: $TMPDIR when absolute, else /tmp. Always available.
std::filesystem::path temp_dir();

}  // namespace zenthor::platform
