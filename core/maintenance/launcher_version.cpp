/*
 * Reads launcher version texts as three numbers and compares them, so "0.3.10" counts as newer
 * than "0.3.9", which comparing the texts would not.
 */
#include "core/maintenance/launcher_version.hpp"

#include <charconv>

#include "core/foundation/unicode_text.hpp"

namespace zenthor {

VersionNumber read_version(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  VersionNumber number{};
  for (auto& part : number) {
    const auto dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    std::size_t digits = 0;
    while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
    // A digit run too long for 64 bits gives out of range, and an empty one gives invalid
    // argument; either way the part is 0.
    if (std::from_chars(piece.data(), piece.data() + digits, part).ec != std::errc()) part = 0;
    // With no dot left, the later parts stay 0: "1.2" reads (1, 2, 0).
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return number;
}

bool is_newer(std::string_view candidate, std::string_view current) {
  // std::array compares element by element, major first.
  return read_version(candidate) > read_version(current);
}

}  // namespace zenthor
