#pragma once

// Character classes the rules are written in: Unicode white space and control characters over
// UTF-8 text (shared with the rest of the program), and ASCII-only case folding.

#include <array>
#include <string>
#include <string_view>

#include "core/foundation/unicode_text.hpp"

namespace zenthor::text {

using zenthor::contains_control;
using zenthor::contains_white_space;
using zenthor::ends_with_white_space;
using zenthor::is_control;
using zenthor::is_white_space;
using zenthor::starts_with_white_space;

// Single characters: inline, they run for every byte of a large file list.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

// A table instead of comparisons: digests are random, so branches on them mispredict.
inline constexpr auto kHexDigits = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return table;
}();
constexpr bool is_hex_digit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

std::string ascii_lower(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);
bool istarts_with_ascii(std::string_view text, std::string_view prefix);
bool iends_with_ascii(std::string_view text, std::string_view suffix);

}  // namespace zenthor::text
