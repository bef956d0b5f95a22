#include "core/status/colour_codes.hpp"

namespace zenthor {

namespace {

// The colour digits: code points 0x30 to 0x3B.
bool is_colour_digit(char c) { return c >= '0' && c <= ';'; }

}  // namespace

std::string strip_colours(std::string_view text) {
  // Both characters of a code are ASCII, and bytes of a multi-byte UTF-8 character never are,
  // so working byte by byte is working character by character.
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && is_colour_digit(text[i + 1])) {
      ++i;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

}  // namespace zenthor
