#include "core/foundation/json_writer.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace zenthor::json {

namespace {

// A byte a JSON text holds as it is: printable ASCII but the quote and the backslash.
bool is_plain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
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
  out_ += decimal(value);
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
  if (std::ranges::all_of(text, is_plain)) {
    out_ += '"';
    out_ += text;
    out_ += '"';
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
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace zenthor::json
