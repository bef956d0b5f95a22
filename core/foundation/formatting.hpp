#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the screens write sizes, durations and counts.

namespace zenthor {

// Decimal units rounded to nearest: "999 B", "12 KB", "1.5 MB", "2.35 GB".
std::string format_size(std::uint64_t bytes);

// Whole seconds (halves away from zero): "42s", "1m 05s", "1h 02m". Negative or not-a-number
// times read as 0s.
std::string format_duration(double seconds);

// "1 file" for one, "{n} files" otherwise.
std::string count_text(std::uint64_t count, std::string_view word);

}  // namespace zenthor
