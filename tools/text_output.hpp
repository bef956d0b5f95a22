#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor::cli {

// One line on standard output, flushed at once so that a reading process sees it.
void print_line(std::string_view text);
// One line on standard error.
void print_error(std::string_view text);

// The launcher's size text: "999 B", "12 KB", "1.5 MB", "2.25 GB" (decimal units, rounded).
std::string format_size(std::uint64_t bytes);
// The launcher's duration text: "42s", "3m 05s", "1h 07m".
std::string format_duration(double seconds);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace zenthor::cli
