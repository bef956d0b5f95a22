#pragma once

// The one JSON writer of the program's files. It lays objects and arrays out either on one line
// without any white space or with two spaces of indentation per level, a member or element per
// line, ": " after a key, empty containers as {} and [], and no line break after the last
// bracket. Texts pass through as UTF-8 with only the characters JSON requires escaped; bytes that
// are not UTF-8 are written as U+FFFD, so the output is always valid JSON.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/foundation/json_reader.hpp"

namespace zenthor::json {

enum class Layout { Compact, Indented };

class Writer {
 public:
  explicit Writer(Layout layout) : indented_(layout == Layout::Indented) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // A member's key; its value follows.
  void key(std::string_view name);

  void string(std::string_view text);
  void number(UInt128 value);
  void boolean(bool value);
  void null();

  // Room for a text of about this many bytes, so that a large one is not copied as it grows.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  // Separates a new member or element from the previous one; a value right after its key stays
  // on the key's line.
  void next_item();
  void newline();
  void append_string(std::string_view text);

  bool indented_;
  std::string out_;
  std::size_t depth_ = 0;
  bool first_ = true;
  bool after_key_ = false;
};

// The exact decimal digits of a value.
std::string decimal(UInt128 value);

}  // namespace zenthor::json
