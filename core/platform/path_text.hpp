#pragma once

// Paths as text and text as paths. Text inside the program is UTF-8; a path holds the system's
// own form (bytes on Linux, UTF-16 on Windows). Every turn from one to the other goes through
// this pair: on Windows `std::filesystem::path` would read and write a std::string in the ANSI
// code page instead, and any name beyond it would come out wrong.

#include <filesystem>
#include <string>
#include <string_view>

namespace zenthor::platform {

// The path that UTF-8 `text` names. On Windows a byte sequence that is not UTF-8 becomes
// U+FFFD; on Linux the bytes are taken as they are.
std::filesystem::path path_from_utf8(std::string_view text);

// `path` as UTF-8 text. On Windows a lone surrogate (a name no UTF-8 can spell) becomes U+FFFD;
// on Linux the bytes are given as they are.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace zenthor::platform
