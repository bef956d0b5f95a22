#pragma once

// UTF-8 text as Steam writes it: strict validation and trimming of Unicode white space.

#include <string_view>

namespace zenthor::utf8 {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view bytes);

// `text` (valid UTF-8) without the Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace zenthor::utf8
