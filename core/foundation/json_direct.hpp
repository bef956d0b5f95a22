#pragma once

// The direct reader: a typed value read straight from simdjson's parsed document, with no events
// and no sink objects between them, each type of the scheme reading its part of the document
// itself. simdjson has checked the whole text first (syntax, UTF-8, escapes, nothing after the
// value, the depth), so a value nobody reads is skipped unlooked-at, as the exact reader skips it.
// The direct reader takes only texts the exact reader reads to the same value without a word;
// wherever it would have to say why a text is refused, or where the parsed document says less
// than the text, it declines, and read_into and read_as below read the text again by the exact
// reader, whose values and messages count. It declines:
//   - a missing required key, a key given twice (known or not), a value of the wrong type;
//   - any number in a member that is not a whole number of at most 64 bits within the member's
//     type (the message quotes the text), and any text with a negative zero in it;
//   - a text simdjson refuses, a byte order mark, and a few texts at the depth limit (see the
//     .cpp).

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/foundation/json_reader.hpp"
#include "core/foundation/json_schema.hpp"

namespace zenthor::json {

namespace direct {

using simdjson::dom::element;

// Parses `bytes` into `parser`'s document; false when the direct reader leaves the text to the
// exact one before reading anything. With `room_after` of 64 bytes or more readable past the
// text, it is parsed in place, not copied.
bool parse(std::string_view bytes, std::size_t room_after, simdjson::dom::parser& parser,
           element& root);

// The keys of one object that no row reads, kept to find one given twice.
class UnknownKeys {
 public:
  // False when `key` was seen before in this object. Keys stay in the document, which outlives
  // this.
  bool first_time(std::string_view key);

 private:
  // A few keys are compared one by one; more go into a hash set. Each record read makes one of
  // these, so the few are left unset until used.
  struct Key {
    const char* data;
    std::size_t size;
  };
  std::array<Key, 8> few_;
  std::size_t count_ = 0;
  std::unique_ptr<std::unordered_set<std::string_view>> many_;
};

// How one type reads an element of the document. This one is for the types whose Value<T> reads
// texts, true or false and null (texts, flags, paths, names of choices); a value of any other
// kind, or one Value<T> refuses, is declined.
template <typename T>
struct Reader {
  static bool read(element e, T& out) {
    switch (e.type()) {
      case simdjson::dom::element_type::STRING:
        if constexpr (ReadsString<T>) {
          std::string_view text;
          return e.get_string().get(text) == simdjson::SUCCESS &&
                 Value<T>::read_string(out, text).has_value();
        }
        return false;
      case simdjson::dom::element_type::BOOL:
        if constexpr (ReadsBoolean<T>) {
          bool flag = false;
          return e.get_bool().get(flag) == simdjson::SUCCESS &&
                 Value<T>::read_boolean(out, flag).has_value();
        }
        return false;
      case simdjson::dom::element_type::NULL_VALUE:
        if constexpr (ReadsNull<T>) return Value<T>::read_null(out).has_value();
        return false;
      default:
        return false;
    }
  }
};

// A whole number within the type. A fraction, an exponent, a sign or a number past 64 bits is
// declined; a negative zero never gets here (parse() declines the text).
template <typename T>
requires std::unsigned_integral<T> &&(!std::same_as<T, bool>)&&(sizeof(T) <= 8) struct Reader<T> {
  static bool read(element e, T& out) {
    std::uint64_t value = 0;
    if (e.get_uint64().get(value) != simdjson::SUCCESS || value > std::numeric_limits<T>::max()) {
      return false;
    }
    out = static_cast<T>(value);
    return true;
  }
};

// Only values that fit in 64 bits; a larger one is read by the exact reader.
template <>
struct Reader<UInt128> {
  static bool read(element e, UInt128& out) {
    std::uint64_t value = 0;
    if (e.get_uint64().get(value) != simdjson::SUCCESS) return false;
    out = value;
    return true;
  }
};

template <typename T>
struct Reader<std::optional<T>> {
  static bool read(element e, std::optional<T>& out) {
    if (e.is_null()) {
      out.reset();
      return true;
    }
    return Reader<T>::read(e, out.emplace());
  }
};

template <typename T>
struct Reader<std::vector<T>> {
  static bool read(element e, std::vector<T>& out) {
    simdjson::dom::array elements;
    if (e.get_array().get(elements) != simdjson::SUCCESS) return false;
    out.clear();
    out.reserve(elements.size());
    for (const element item : elements) {
      if (!Reader<T>::read(item, out.emplace_back())) return false;
    }
    return true;
  }
};

template <typename T>
struct Reader<std::unordered_map<std::string, T>> {
  static bool read(element e, std::unordered_map<std::string, T>& out) {
    simdjson::dom::object members;
    if (e.get_object().get(members) != simdjson::SUCCESS) return false;
    out.clear();
    out.reserve(members.size());
    for (const simdjson::dom::key_value_pair member : members) {
      auto [slot, added] = out.try_emplace(std::string(member.key));
      if (!added || !Reader<T>::read(member.value, slot->second)) return false;
    }
    return true;
  }
};

// Reads an element into row `I` of a record.
template <typename T, std::size_t I>
bool read_row(element e, T& record) {
  return Reader<MemberOf<T, I>>::read(e, record.*(std::get<I>(Record<T>::fields).member));
}

template <typename T, std::size_t... I>
constexpr std::array<bool (*)(element, T&), sizeof...(I)> row_readers(std::index_sequence<I...>) {
  return {&read_row<T, I>...};
}

// A record's members read in place: one absent from the text keeps what it held. A key of no row
// is skipped, as long as it is not given twice.
template <IsRecord T>
struct Reader<T> {
  static bool read(element e, T& out) {
    using R = Rows<T>;
    static constexpr auto read_into_row = row_readers<T>(std::make_index_sequence<R::count>{});
    simdjson::dom::object members;
    if (e.get_object().get(members) != simdjson::SUCCESS) return false;
    std::uint64_t seen = 0;
    UnknownKeys unknown;
    for (const simdjson::dom::key_value_pair member : members) {
      const std::size_t row = R::find(member.key);
      if (row == R::none) {
        if (!unknown.first_time(member.key)) return false;
        continue;
      }
      if ((seen & R::bit(row)) != 0 || !read_into_row[row](member.value, out)) return false;
      seen |= R::bit(row);
    }
    return (seen & R::required_mask) == R::required_mask;
  }
};

// The text `bytes` read into `value`; false when it declines (`value` may then hold part).
template <Json T>
bool read(std::string_view bytes, std::size_t room_after, T& value) {
  simdjson::dom::parser parser;
  element root;
  return parse(bytes, room_after, parser, root) && Reader<T>::read(root, value);
}

}  // namespace direct

// ---- Reading a file's text ----

// Reads `bytes` into `value`; members the text does not set keep what they held. The direct
// reader takes nearly every file; a text it declines is read again by the exact reader, from the
// value as it was, so that both the values and the messages are the exact reader's.
// `room_after` is how many bytes past the text may be read (not changed): with 64 or more the
// text is parsed where it lies instead of in a padded copy.
template <Json T>
Status read_into(std::string_view bytes, T& value, std::size_t room_after = 0) {
  T direct = value;
  if (direct::read(bytes, room_after, direct)) {
    value = std::move(direct);
    return {};
  }
  return read_exact(bytes, value);
}

template <Json T>
Result<T> read_as(std::string_view bytes, std::size_t room_after = 0) {
  T value{};
  if (direct::read(bytes, room_after, value)) return value;
  value = T{};
  if (Status status = read_exact(bytes, value); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return value;
}

// The same for a text held in a string, whose spare capacity is the room after it (read_file
// leaves enough).
template <Json T, std::same_as<std::string> Text>
Result<T> read_as(const Text& text) {
  return read_as<T>(std::string_view(text), text.capacity() - text.size());
}

}  // namespace zenthor::json
