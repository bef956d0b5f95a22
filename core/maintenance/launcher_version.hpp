#pragma once

// Launcher version texts as numbers, for deciding whether an announced build is newer.

#include <array>
#include <cstdint>
#include <string_view>

namespace zenthor {

// (major, minor, patch).
using VersionNumber = std::array<std::uint64_t, 3>;

// White space trimmed, leading "v"s skipped, the first three dot-separated pieces each read by
// its leading ASCII digits (0 when it has none or the number does not fit; missing pieces 0).
// "v0.3.10" reads (0, 3, 10); "0.4-beta" reads (0, 4, 0).
VersionNumber read_version(std::string_view text);

// Whether `candidate` reads as a greater version than `current`.
bool is_newer(std::string_view candidate, std::string_view current);

}  // namespace zenthor
