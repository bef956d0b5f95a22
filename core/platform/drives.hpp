#pragma once

// Windows drive letters and Windows-style paths.
//
// On Windows a drive letter X is the folder "X:\". On Linux, where the game runs under Wine, it is
// the Wine prefix's drive folder: $WINEPREFIX (when absolute), else $HOME/.wine, then
// "dosdevices/x:" (lower-case letter). A drive whose folder does not exist is absent.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zenthor::platform {

// The folder of drive `letter` (A-Z, either case), or nothing when the drive is absent.
std::optional<std::filesystem::path> drive_folder(char letter);

// A path written by or for Windows ("D:\Games\Steam", "C:/Steam") as a local path: a path that
// starts with a drive letter maps through drive_folder (nothing when the drive is absent), its
// pieces split at "\" and "/". Any other text ("/home/me/.local/share/Steam") is used as written.
std::optional<std::filesystem::path> windows_path(std::string_view text);

}  // namespace zenthor::platform
