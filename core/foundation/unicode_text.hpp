#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenthor {

// Text helpers for UTF-8 strings. "White space" is Unicode's White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` without white space at either end. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

// The pieces of `text` between runs of white space; empty pieces are dropped. No quoting.
std::vector<std::string> split_white_space(std::string_view text);

}  // namespace zenthor
