#include "core/foundation/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace zenthor::json {

namespace {

bool is_plain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// True when every byte is one a JSON text holds as it is: printable ASCII but the quote and the
// backslash. Eight bytes at a time: a byte below `n` leaves its top bit set in (x - n) & ~x, and
// a lower byte's borrow can only mark a word that holds such a byte already.
bool all_plain(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  const auto any_below = [](std::uint64_t x, std::uint64_t n) {
    return (x - kOnes * n) & ~x & kTops;
  };
  std::uint64_t special = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + i, 8);
    special |= (x & kTops) | any_below(x, 0x20) | any_below(x ^ (kOnes * '"'), 1) |
               any_below(x ^ (kOnes * '\\'), 1);
  }
  return special == 0 &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), is_plain);
}

// `"text"` added in one step.
void append_quoted(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  const std::size_t end = at + text.size() + 2;
  // The size handed to the callback is not used: libstdc++ 12 passes the grown capacity there.
  out.resize_and_overwrite(end, [&](char* data, std::size_t) {
    data[at] = '"';
    text.copy(data + at + 1, text.size());
    data[end - 1] = '"';
    return end;
  });
}

void append_ascii_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
}

// The exact decimal digits of a value, added to `out`. Sizes and times fit in 64 bits and take
// the library's conversion; only a larger value pays for 128-bit division, a digit at a time.
void append_decimal(std::string& out, UInt128 value) {
  if (value <= std::numeric_limits<std::uint64_t>::max()) {
    char digits[20];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(value)).ptr;
    out.append(digits, end);
    return;
  }
  const std::size_t first = out.size();
  do {
    out.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

}  // namespace

void Writer::key(std::string_view name) {
  next_item();
  append_string(name);
  out_ += indented_ ? ": " : ":";
  after_key_ = true;
}

void Writer::string(std::string_view text) {
  next_item();
  append_string(text);
}

void Writer::number(UInt128 value) {
  next_item();
  append_decimal(out_, value);
}

void Writer::boolean(bool value) {
  next_item();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  next_item();
  out_ += "null";
}

void Writer::open(char bracket) {
  next_item();
  out_ += bracket;
  ++depth_;
  first_ = true;
}

void Writer::close(char bracket) {
  --depth_;
  if (!first_) newline();  // an empty container stays "[]" or "{}"
  out_ += bracket;
  first_ = false;
}

void Writer::next_item() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_) out_ += ',';
  newline();
  first_ = false;
}

void Writer::newline() {
  if (!indented_) return;
  out_ += '\n';
  out_.append(depth_ * 2, ' ');
}

void Writer::append_string(std::string_view text) {
  // Most texts (paths, digests, names) need no escape at all and go in whole.
  if (all_plain(text)) {
    append_quoted(out_, text);
    return;
  }
  const bool ascii =
      std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    out_ += '"';
    append_ascii_escaped(out_, text);
    out_ += '"';
    return;
  }
  // The library's own serializer decides what is UTF-8 and where a U+FFFD goes; for valid UTF-8
  // it escapes exactly as above.
  out_ += nlohmann::json(std::string(text))
              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string decimal(UInt128 value) {
  std::string digits;
  append_decimal(digits, value);
  return digits;
}

}  // namespace zenthor::json
