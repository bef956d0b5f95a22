// The fast reader: simdjson checks the whole text at once (syntax, UTF-8, escapes, nothing after
// the value) and builds its tape, which is then walked into the same events as the exact reader's.
// It gives up, rather than guess, wherever its tape says less than the text: a number with a
// fraction or an exponent (whose text our messages quote), a number past 64 bits, and a negative
// zero (which the tape holds as a plain 0).

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/json_events.hpp"
#include "core/foundation/json_reader.hpp"

namespace zenthor::json {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool ends_negative_zero(std::string_view text, std::size_t minus) {
  if (minus + 2 == text.size()) return true;
  const char next = text[minus + 2];
  return (next < '0' || next > '9') && next != '.' && next != 'e' && next != 'E';
}

}  // namespace

// A text with no "-0" at all is passed over at memchr speed; one with such a name in it
// ("mod-0_a.iwd") is walked once to tell strings from numbers.
bool holds_negative_zero(std::string_view text) {
  bool candidate = false;
  for (std::size_t at = text.find("-0"); at != std::string_view::npos && !candidate;
       at = text.find("-0", at + 1)) {
    candidate = ends_negative_zero(text, at);
  }
  if (!candidate) return false;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0' &&
               ends_negative_zero(text, i)) {
      return true;
    }
  }
  return false;
}

namespace {

class TapeWalk {
 public:
  explicit TapeWalk(detail::EventDriver& driver) : driver_(driver) {}

  bool value(element e) {
    switch (e.type()) {
      case element_type::OBJECT:
        return object(e);
      case element_type::ARRAY:
        return array(e);
      case element_type::STRING: {
        std::string_view text;
        if (e.get_string().get(text) != simdjson::SUCCESS) return false;
        scratch_.assign(text);
        return driver_.string(scratch_);
      }
      case element_type::INT64: {
        std::int64_t number = 0;
        if (e.get_int64().get(number) != simdjson::SUCCESS) return false;
        if (number < 0) return whole(number, Number::Form::Negative, std::nullopt);
        return whole(number, Number::Form::Whole, UInt128(static_cast<std::uint64_t>(number)));
      }
      case element_type::UINT64: {
        std::uint64_t number = 0;
        if (e.get_uint64().get(number) != simdjson::SUCCESS) return false;
        return whole(number, Number::Form::Whole, UInt128{number});
      }
      case element_type::BOOL: {
        bool flag = false;
        if (e.get_bool().get(flag) != simdjson::SUCCESS) return false;
        return driver_.boolean(flag);
      }
      case element_type::NULL_VALUE:
        return driver_.null();
      case element_type::DOUBLE:
        return false;  // its text is not on the tape
    }
    return false;
  }

 private:
  bool object(element e) {
    simdjson::dom::object members;
    if (e.get_object().get(members) != simdjson::SUCCESS || !driver_.start_object(members.size())) {
      return false;
    }
    for (const simdjson::dom::key_value_pair member : members) {
      scratch_.assign(member.key);
      if (!driver_.key(scratch_) || !value(member.value)) return false;
    }
    return driver_.end_object();
  }

  bool array(element e) {
    simdjson::dom::array elements;
    if (e.get_array().get(elements) != simdjson::SUCCESS || !driver_.start_array()) return false;
    for (const element child : elements) {
      if (!value(child)) return false;
    }
    return driver_.end_array();
  }

  template <typename Int>
  bool whole(Int number, Number::Form form, std::optional<UInt128> exact) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return driver_.number({.form = form, .text = std::string_view(digits, end), .value = exact});
  }

  detail::EventDriver& driver_;
  std::string scratch_;  // the text of the string or key being handed on
};

}  // namespace

bool read_fast(std::string_view bytes, ValueSink& root, std::size_t room_after) {
  if (holds_negative_zero(bytes)) return false;
  simdjson::dom::parser parser;
  element document;
  const bool copy = room_after < simdjson::SIMDJSON_PADDING;
  if (parser.parse(bytes.data(), bytes.size(), copy).get(document) != simdjson::SUCCESS) {
    return false;
  }
  detail::EventDriver driver(bytes, root);
  driver.cursor = bytes.data();
  return TapeWalk(driver).value(document);
}

}  // namespace zenthor::json
