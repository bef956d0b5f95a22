#pragma once

// Whether the CoD4x client is installed, judged by the files CoD4x puts in place.

#include <filesystem>
#include <optional>
#include <string>

namespace zenthor {

// What was found, first match wins: a cod4x*.dll (or "sub/file" one folder down) in the game
// data folder's bin, "bin\launcher.dll" there, a cod4x*.dll in the game folder itself, or
// "mss32.dll loader" when the game folder holds both miles32.dll and mss32.dll. Nothing when
// CoD4x is not there. Never fails: folders that cannot be read contribute nothing.
std::optional<std::string> detect_cod4x(const std::filesystem::path& game_folder);

// The greatest (by bytes) cod4x*.dll in `folder`, names as on disk; with `deeper`, also
// "{sub}/{file}" for a file in a cod4x* subfolder.
std::optional<std::string> find_cod4x_dll(const std::filesystem::path& folder, bool deeper);

}  // namespace zenthor
