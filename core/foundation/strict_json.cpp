#include "core/foundation/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/foundation/unicode_text.hpp"

namespace zenthor {

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
  // The library skips a leading byte order mark; standard JSON text has none.
  if (text.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(text)) return std::nullopt;

  // The library keeps the last of two equal keys; a key set per open object finds them.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate_key = false;
  auto watch_keys = [&](int /*depth*/, nlohmann::json::parse_event_t event,
                        nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      open_objects.emplace_back();
    } else if (event == Event::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Event::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate_key = true;
    }
    return true;
  };

  try {
    nlohmann::json parsed = nlohmann::json::parse(text, watch_keys, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || duplicate_key) return std::nullopt;
    return parsed;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zenthor
