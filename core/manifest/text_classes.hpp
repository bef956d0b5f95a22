#pragma once

// Character classes the rules are written in: Unicode white space and control characters over
// UTF-8 text, and ASCII-only case folding. Bytes that are not valid UTF-8 count as ordinary
// characters (neither white space nor control).

#include <string>
#include <string_view>

namespace zenthor::text {

bool is_white_space(char32_t code_point);
bool is_control(char32_t code_point);

bool contains_white_space(std::string_view text);
bool contains_control(std::string_view text);
bool starts_with_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);

char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);
bool istarts_with_ascii(std::string_view text, std::string_view prefix);
bool iends_with_ascii(std::string_view text, std::string_view suffix);

bool is_ascii_alpha(char c);
bool is_ascii_digit(char c);
bool is_ascii_alnum(char c);
bool is_hex_digit(char c);

}  // namespace zenthor::text
