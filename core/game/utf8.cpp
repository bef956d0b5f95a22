/*
 * Strict UTF-8 decoding: decode reads one code point and rejects overlong forms, surrogates and
 * values above U+10FFFF; is_valid walks the text one code point at a time, and trim_white_space
 * decodes inward from each end, asking text::is_white_space about each.
 */
#include "core/game/utf8.hpp"

#include <optional>

#include "core/manifest/text_classes.hpp"

namespace zenthor::utf8 {
namespace {

// The code point starting at `at`, with its length; nothing for a malformed sequence.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view bytes, std::size_t at) {
  auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length;
  char32_t code;
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text fails here, before any continuation byte is read.
  if (at + length > bytes.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3f);
  }
  // Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, at least 0x80, so it is accepted; C0 80 decodes
  // to 0, below 0x80, an overlong form, so it is rejected.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return std::nullopt;
  }
  return std::pair{code, length};
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

bool is_valid(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    auto decoded = decode(bytes, at);
    if (!decoded) return false;
    at += decoded->second;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    auto first = decode(text, 0);
    if (!first || !text::is_white_space(first->first)) break;
    text.remove_prefix(first->second);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    auto last = decode(text, start);
    if (!last || start + last->second != text.size() || !text::is_white_space(last->first)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace zenthor::utf8
