#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor {

// Text helpers for UTF-8 strings. "White space" is Unicode's White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.

// One character of UTF-8 text: its code point and how many bytes it takes.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};

// The well-formed character starting at `text[at]`, or nothing for a malformed or truncated
// sequence (overlong forms, surrogates and values past U+10FFFF are malformed).
std::optional<Utf8Char> decode_utf8_at(std::string_view text, std::size_t at);

bool is_white_space(char32_t code_point);
// U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t code_point);

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Tests over the characters of `text`; bytes that are not valid UTF-8 are neither white space
// nor control characters.
bool contains_white_space(std::string_view text);
bool contains_control(std::string_view text);
bool starts_with_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);

// `text` as well-formed UTF-8: each maximal run of bytes that cannot begin or continue a
// well-formed character (Unicode's "maximal subpart") becomes one U+FFFD. Valid text is returned
// unchanged.
std::string replace_invalid_utf8(std::string_view text);

// `text` safe to show on a terminal or write as one log line: every control character becomes
// a visible escape, "\x1b" for U+0000..U+001F, "\u007f".."\u009f" for DEL and the C1 range,
// and bytes that are not well-formed UTF-8 become U+FFFD as in replace_invalid_utf8, so the log,
// the terminal and the screen show the same text. Everything else is kept.
std::string escape_control_characters(std::string_view text);

// `text` without white space at either end. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

// The pieces of `text` between runs of white space; empty pieces are dropped. No quoting.
std::vector<std::string> split_white_space(std::string_view text);

}  // namespace zenthor
