/*
 * Decodes UTF-8 one character at a time, and every text helper here is built on that decoder. The
 * white space and control tests, trimming and splitting all step through characters with
 * decode_utf8_at, and bytes it refuses count as neither white space nor control. previous_start
 * walks backwards, so trimming and ends_with_white_space can test the last character without
 * decoding from the front. replace_invalid_utf8 and escape_control_characters share
 * invalid_run_length, so both turn the same malformed bytes into the same number of U+FFFD
 * characters.
 */
#include "core/foundation/unicode_text.hpp"

#include <cstdint>
#include <optional>

namespace zenthor {

namespace {

// Length of the white space character at `at`, or 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t at) {
  // Requires at < text.size(). A malformed byte yields 0, so it ends a run of white space like any
  // other character that is not white space.
  auto decoded = decode_utf8_at(text, at);
  return decoded && is_white_space(decoded->code_point) ? decoded->length : 0;
}

// Start of the character that ends at `end` (exclusive), stepping back over continuation bytes.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // Requires end > 0. Steps back at most three bytes, the most a four-byte character has after its
  // lead. With stray continuation bytes the result may land on one of them, which decodes as
  // nothing and so never counts as white space.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

template <typename Predicate>
bool any_char(std::string_view text, Predicate predicate) {
  // Malformed bytes advance by one, so a bad lead byte cannot hide a valid character right after
  // it.
  for (std::size_t at = 0; at < text.size();) {
    auto decoded = decode_utf8_at(text, at);
    if (!decoded) {
      ++at;
      continue;
    }
    if (predicate(decoded->code_point)) return true;
    at += decoded->length;
  }
  return false;
}

}  // namespace

std::optional<Utf8Char> decode_utf8_at(std::string_view text, std::size_t at) {
  // Reads text[at] unchecked, so callers must pass at < text.size().
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) return Utf8Char{lead, 1};
  // Example: C3 A9 starts with value 0x03, and (0x03 << 6) | 0x29 gives 0xE9, which is above the
  // two-byte minimum of 0x80.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before any continuation byte past the end
  // is read.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Example: C0 80 decodes to 0, below the two-byte minimum of 0x80, so this overlong form is
  // refused. ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Char{value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool contains_white_space(std::string_view text) {
  return any_char(text, [](char32_t c) { return is_white_space(c); });
}

bool contains_control(std::string_view text) {
  return any_char(text, [](char32_t c) { return is_control(c); });
}

bool starts_with_white_space(std::string_view text) {
  return !text.empty() && white_space_at(text, 0) != 0;
}

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  const std::size_t start = previous_start(text, text.size());
  // The last character counts only if it decodes and reaches exactly the end. For "a" followed by
  // U+3000 (61 E3 80 80), start is 1 and the decoded length 3 equals 4 - 1.
  return white_space_at(text, start) == text.size() - start;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto decoded = decode_utf8_at(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = white_space_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    // start < begin stops the backward walk from crossing into the leading white space already
    // skipped. A run of stray continuation bytes at begin could otherwise carry it there.
    if (start < begin || white_space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::size_t word_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = white_space_at(text, at);
    if (length == 0) {
      ++at;
      continue;
    }
    // Only non-empty pieces are kept, so leading, trailing or repeated white space adds none: " a
    // b " gives "a" and "b".
    if (at > word_start) words.emplace_back(text.substr(word_start, at - word_start));
    at += length;
    word_start = at;
  }
  // The last word has no white space after it, so it is taken here when the text does not end in
  // white space.
  if (text.size() > word_start) words.emplace_back(text.substr(word_start));
  return words;
}

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// How many bytes at `text[at]` form the maximal subpart of an ill-formed sequence: the lead byte
// and those continuation bytes that could still have led to a well-formed character. Called only
// where no well-formed character starts.
std::size_t invalid_run_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t needed = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  // The leads C0, C1 and F5..FF, and bare continuation bytes, fall to the last branch and form a
  // run of one.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    if (lead == 0xF0) second_low = 0x90;   // no overlong forms
    if (lead == 0xF4) second_high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 1;
  }
  std::size_t length = 1;
  // Stops at the first byte outside its allowed range or at the end of the text. E0 80 gives 1,
  // since 80 is below A0, so E0 and 80 become two U+FFFD. A truncated E2 82 at the end gives 2 and
  // one U+FFFD.
  while (length < needed && at + length < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at + length]);
    const unsigned char low = length == 1 ? second_low : 0x80;
    const unsigned char high = length == 1 ? second_high : 0xBF;
    if (byte < low || byte > high) break;
    ++length;
  }
  return length;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view text) {
  // Valid text is copied as it is, without the byte-by-byte rebuild.
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::optional<Utf8Char> decoded = decode_utf8_at(text, at)) {
      out.append(text.substr(at, decoded->length));
      at += decoded->length;
    } else {
      out += kReplacementCharacter;
      at += invalid_run_length(text, at);
    }
  }
  return out;
}

std::string escape_control_characters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<Utf8Char> decoded = decode_utf8_at(text, at);
    if (!decoded) {
      out += kReplacementCharacter;
      at += invalid_run_length(text, at);
      continue;
    }
    const char32_t c = decoded->code_point;
    if (c <= 0x1F) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    } else if (is_control(c)) {
      // DEL and C1 in the \u form, which a JSON text on the same line reads as the same character.
      out += {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    } else {
      out.append(text.substr(at, decoded->length));
    }
    at += decoded->length;
  }
  return out;
}

}  // namespace zenthor
