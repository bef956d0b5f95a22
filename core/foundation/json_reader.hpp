#pragma once

// The exact JSON reader of the program's files: it walks the text and hands each value to a sink
// that knows where the value goes; the sinks for records, lists and maps are built from field
// rows in json_schema.hpp. Files are read by the direct reader first (json_direct.hpp), which
// takes only what this one reads to the same value; this one has the final word on every text.
// The rules are the same for every file, and both readers keep them:
//   - exactly one value, white space around it, nothing else after it (a NUL byte included);
//   - no byte order mark;
//   - a key given twice in one object is refused, whether anything reads it or not;
//   - the value of a key nobody reads is skipped unchecked (its syntax still counts);
//   - at most kMaxDepth open objects and arrays;
//   - every error ends in " at line L column C" (or is the parser's own "parse error at line L,
//     column C: ..."), the column being that of the last character read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/error.hpp"

namespace zenthor::json {

__extension__ using UInt128 = unsigned __int128;

inline constexpr std::size_t kMaxDepth = 128;

// A number as it was written.
struct Number {
  enum class Form {
    Whole,     // digits only
    Negative,  // a minus sign, no fraction or exponent
    Fraction,  // a fraction or an exponent
  };
  Form form = Form::Whole;
  std::string_view text;         // as written; a negative 64-bit number as its value ("-0" is "0")
  std::optional<UInt128> value;  // a whole number that fits in 128 bits
};

class ObjectSink;
class ArraySink;

// Where one JSON value goes. Each handler returns an error when the value does not fit; the
// defaults refuse the value as being of the wrong type. The reader adds the position.
class ValueSink {
 public:
  virtual ~ValueSink() = default;

  // What this sink takes, as messages name it: "u64", "a string", "struct FileEntry".
  virtual std::string expected() const = 0;

  virtual Status null();
  virtual Status boolean(bool value);
  virtual Status number(const Number& number);
  virtual Status string(std::string_view value);
  virtual Result<std::unique_ptr<ObjectSink>> object();
  virtual Result<std::unique_ptr<ArraySink>> array();

 protected:
  ValueSink() = default;
  ValueSink(const ValueSink&) = default;
  ValueSink& operator=(const ValueSink&) = default;

  // "invalid type: {found}, expected {expected()}".
  Error wrong_type(std::string_view found) const;
};

// The members of one open object.
class ObjectSink {
 public:
  virtual ~ObjectSink() = default;
  // Where the value of `key` goes; nullptr skips it. Repeated keys never get here, unless
  // refuses_repeated_keys() says this sink refuses them itself.
  virtual Result<ValueSink*> member(const std::string& key) = 0;
  // True for a sink that keeps every key anyway (a map) and answers a repeated one with
  // repeated_key_error(); the reader then keeps no second copy of each key to compare.
  virtual bool refuses_repeated_keys() const { return false; }
  // After the last member; a required member that never came is refused here.
  virtual Status finish() = 0;
};

// "duplicate field `{key}`", the reader's refusal of a key given twice in one object.
Error repeated_key_error(std::string_view key);

// The elements of one open array.
class ArraySink {
 public:
  virtual ~ArraySink() = default;
  // Where the next element goes.
  virtual ValueSink& element() = 0;
};

// Reads `bytes` as one JSON value into `root` (the exact reader: every error says where).
Status read(std::string_view bytes, ValueSink& root);

// Takes a whole number of at most `max` for a field named `expected` ("u64"): a sign, a fraction
// or a value past `max` is refused.
Result<UInt128> unsigned_value(const Number& number, UInt128 max, std::string_view expected);

// The value of a text of decimal digits; nothing when it is empty, holds anything but digits or
// does not fit in 128 bits.
std::optional<UInt128> whole_number(std::string_view digits);

}  // namespace zenthor::json
