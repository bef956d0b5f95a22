#pragma once

// Fonts of the system that fill glyphs the launcher's own fonts lack.
//
// On Linux: DejaVu Sans from Debian's fonts-dejavu-core, when installed. On Windows: Segoe UI
// Symbol from the system's font folder.

#include <filesystem>
#include <optional>

namespace zenthor::platform {

// A font file holding the replacement character U+FFFD, or nothing when none is installed.
std::optional<std::filesystem::path> replacement_character_font();

}  // namespace zenthor::platform
