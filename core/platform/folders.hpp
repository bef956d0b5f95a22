#pragma once

// The per-user folders the launcher keeps its files in.
//
// On Windows these are the shell's known folders (SHGetKnownFolderPath; a folder the shell
// cannot give is unavailable). On Linux (where players run the game through
// Wine or Proton) they map to:
//   LocalAppData  $XDG_DATA_HOME when absolute, else $HOME/.local/share
//   Documents     $XDG_DOCUMENTS_DIR when absolute, else the XDG_DOCUMENTS_DIR entry of
//                 user-dirs.dirs ($XDG_CONFIG_HOME or $HOME/.config), else $HOME/Documents;
//                 available only when that folder exists (many Linux accounts have none, and
//                 a missing Documents folder is unavailable on Windows too)
//   Profile       $HOME
// A variable that is unset, empty or not an absolute path counts as unset; a folder derived
// only from unset variables is unavailable.
//
// The game itself is a Windows program: on Linux it sees the folders of the Wine prefix it runs
// in, not the Linux user's. Its prefix is $WINEPREFIX when absolute; else, for a game inside a
// Steam library (".../steamapps/common/..."), that library's Proton prefix of the game
// ("steamapps/compatdata/7940/pfx", where the user is "steamuser"); else $HOME/.wine. A prefix
// that does not exist yet (no "drive_c" in it) gives no folders.

#include <filesystem>
#include <optional>

namespace zenthor::platform {

enum class KnownFolder { LocalAppData, Documents, Profile };

std::optional<std::filesystem::path> known_folder(KnownFolder folder);

// The Wine prefix a Windows program kept in `program_folder` runs in; nothing on Windows or when
// that prefix does not exist yet. Programs started through Wine get it as WINEPREFIX.
std::optional<std::filesystem::path> wine_prefix_for(const std::filesystem::path& program_folder);

// The per-user local application data folder as a Windows program kept in `program_folder` sees
// it: on Windows the known folder; on Linux "drive_c/users/{user}/AppData/Local" inside
// wine_prefix_for(program_folder), unavailable when there is no such prefix.
std::optional<std::filesystem::path> program_local_app_data(
    const std::filesystem::path& program_folder);

// The folder that stands in for a missing LocalAppData, Documents or Profile folder, for the
// launcher's own files and the default backup. On Windows the system's temporary folder (the
// user's own there). On Linux the temporary folder is shared by every user, so the fallback is
// "zenthor-{uid}" inside it: created owner-only (0700) when missing, and used only while it is
// a folder (not a link) owned by this user that neither its group nor others may write (an
// owner-only mode is restored when only read or search bits were added). Anything else there
// may hold files another user planted: it is left untouched and the fallback is a path under
// /dev/null, where nothing can be read and every write fails.
std::filesystem::path private_fallback_folder();

// The system's temporary folder: on Windows GetTempPath's (TMP, TEMP, the user's profile, the
// Windows folder), without its closing backslash; on Linux $TMPDIR when absolute, else /tmp.
// Always available.
std::filesystem::path temp_dir();

}  // namespace zenthor::platform
