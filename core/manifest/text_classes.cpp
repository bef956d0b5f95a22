#include "core/manifest/text_classes.hpp"

#include <algorithm>
#include <cstddef>

namespace zenthor::text {

namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken; 1 for a byte that starts no valid sequence
  bool valid;
};

// Decodes one UTF-8 sequence at `pos`. Invalid or truncated sequences yield one invalid byte.
Decoded decode_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return {0, 1, false};
  }
  if (pos + length > text.size()) return {0, 1, false};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {0, 1, false};
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 1, false};
  return {cp, length, true};
}

template <typename Predicate>
bool any_code_point(std::string_view text, Predicate predicate) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    if (d.valid && predicate(d.code_point)) return true;
    pos += d.length;
  }
  return false;
}

// The last code point: walk back over continuation bytes to a lead byte.
Decoded last_code_point(std::string_view text) {
  std::size_t start = text.size() - 1;
  for (std::size_t back = 0; back < 3 && start > 0; ++back) {
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    --start;
  }
  Decoded d = decode_at(text, start);
  if (d.valid && start + d.length == text.size()) return d;
  return {0, 1, false};
}

}  // namespace

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool contains_white_space(std::string_view text) {
  return any_code_point(text, [](char32_t cp) { return is_white_space(cp); });
}

bool contains_control(std::string_view text) {
  return any_code_point(text, [](char32_t cp) { return is_control(cp); });
}

bool starts_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  const Decoded d = decode_at(text, 0);
  return d.valid && is_white_space(d.code_point);
}

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  const Decoded d = last_code_point(text);
  return d.valid && is_white_space(d.code_point);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool istarts_with_ascii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals_ascii(text.substr(0, prefix.size()), prefix);
}

bool iends_with_ascii(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         iequals_ascii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace zenthor::text
