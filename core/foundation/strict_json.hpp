#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zenthor {

// Parses a saved state file's text as standard JSON, stricter than the library's defaults:
// a key given twice in any object, a byte order mark, invalid UTF-8 or anything but white space
// after the value all fail. Nothing on failure; never throws.
std::optional<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace zenthor
