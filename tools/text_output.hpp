#pragma once

// Sizes and durations are written as the launcher writes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/formatting.hpp"

namespace zenthor::cli {

// One line on standard output, flushed at once so that a reading process sees it. Control
// characters in `text` are shown escaped ("\x1b"); a line feed starts a new line.
void print_line(std::string_view text);
// One line on standard error, escaped the same way.
void print_error(std::string_view text);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace zenthor::cli
