#pragma once

// Fonts of the system that fill glyphs the launcher's own fonts lack.
//
// On Linux: DejaVu Sans from Debian's fonts-dejavu-core, and for CJK and other scripts the
// fonts of Debian's Noto, WenQuanYi and Droid packages, when installed. On Windows: Segoe UI
// Symbol, and Microsoft YaHei, Yu Gothic, Malgun Gothic, Nirmala UI, Leelawadee UI and Segoe UI
// from the system's font folder (%WINDIR%\Fonts).

#include <filesystem>
#include <optional>
#include <vector>

namespace zenthor::platform {

// A font file holding the replacement character U+FFFD, or nothing when none is installed.
std::optional<std::filesystem::path> replacement_character_font();

// Installed font files for scripts beyond Latin, Greek and Cyrillic (CJK first), the preferred
// first. A collection (.ttc) is meant by its first face. Empty when none is installed.
std::vector<std::filesystem::path> script_fallback_fonts();

}  // namespace zenthor::platform
