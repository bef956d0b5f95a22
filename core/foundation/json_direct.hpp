#pragma once

// The direct reader: a typed value read straight from the text with simdjson's On Demand API,
// with no events, no sink objects and no parsed copy of the document between them, each type of
// the scheme reading its part of the text itself. simdjson checks the whole text's UTF-8 and the
// characters of its strings first; each value is then checked as it is read, a value nobody reads
// is walked and checked the same way (its texts, escapes, numbers and literals), and nothing may
// follow the root value.
// The direct reader takes only texts the exact reader reads to the same value without a word;
// wherever it would have to say why a text is refused, it declines, and read_into and read_as
// below read the text again by the exact reader, whose values and messages count. It declines:
//   - a missing required key, a key given twice (known or not), a value of the wrong type;
//   - any number in a member that is not a whole number of at most 64 bits within the member's
//     type (the message quotes the text), and any text with a negative zero in it;
//   - a text simdjson refuses, a byte order mark, and a value nobody reads that nests deeper
//     than half the exact reader's depth limit.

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

using simdjson::ondemand::value;

// One text being read: the thread's parser, the padded copy of the text when it has no room
// after it, and the document over them. The document's strings live in the parser until the
// thread's next text.
class Document {
 public:
  // The root value; false when the text is not JSON simdjson takes.
  bool root(value& out);
  // True when nothing but white space follows the root value.
  bool ends_here();

 private:
  friend bool start(std::string_view bytes, std::size_t room_after, Document& document);
  simdjson::padded_string copy_;
  simdjson::ondemand::document document_;
};

// Starts reading `bytes`; false when the direct reader leaves the text to the exact one before
// reading anything. With `room_after` of 64 bytes or more readable past the text, it is read in
// place, not copied.
bool start(std::string_view bytes, std::size_t room_after, Document& document);

// True for null, which is then read.
bool is_null(value v);

// A text value, read: where it lies in the text when it holds no escape, else unescaped into
// the parser's buffer (copying every text of a large file would touch as much memory again).
bool text_of(value v, std::string_view& out);
// A member's key, the same way.
bool key_of(simdjson::ondemand::field& member, std::string_view& out);

// Walks a value nobody reads, checking it as the exact reader checks every value: texts and
// their escapes, numbers and literals, all the way down.
bool well_formed(value v);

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

// How one type reads a value of the document. This one is for the types whose Value<T> reads
// texts, true or false and null (texts, flags, paths, names of choices); a value of any other
// kind, or one Value<T> refuses, is declined.
template <typename T>
struct Reader {
  static bool read(value v, T& out) {
    simdjson::ondemand::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
      case simdjson::ondemand::json_type::string:
        if constexpr (ReadsString<T>) {
          std::string_view text;
          return text_of(v, text) && Value<T>::read_string(out, text).has_value();
        }
        return false;
      case simdjson::ondemand::json_type::boolean:
        if constexpr (ReadsBoolean<T>) {
          bool flag = false;
          return v.get_bool().get(flag) == simdjson::SUCCESS &&
                 Value<T>::read_boolean(out, flag).has_value();
        }
        return false;
      case simdjson::ondemand::json_type::null:
        if constexpr (ReadsNull<T>) return is_null(v) && Value<T>::read_null(out).has_value();
        return false;
      default:
        return false;
    }
  }
};

// A whole number within the type. A fraction, an exponent, a sign or a number past 64 bits is
// declined; a negative zero never gets here (read() declines the text).
template <typename T>
requires std::unsigned_integral<T> &&(!std::same_as<T, bool>)&&(sizeof(T) <= 8) struct Reader<T> {
  static bool read(value v, T& out) {
    std::uint64_t number = 0;
    if (v.get_uint64().get(number) != simdjson::SUCCESS || number > std::numeric_limits<T>::max()) {
      return false;
    }
    out = static_cast<T>(number);
    return true;
  }
};

// Only values that fit in 64 bits; a larger one is read by the exact reader.
template <>
struct Reader<UInt128> {
  static bool read(value v, UInt128& out) {
    std::uint64_t number = 0;
    if (v.get_uint64().get(number) != simdjson::SUCCESS) return false;
    out = number;
    return true;
  }
};

template <typename T>
struct Reader<std::optional<T>> {
  static bool read(value v, std::optional<T>& out) {
    simdjson::ondemand::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    if (type == simdjson::ondemand::json_type::null) {
      out.reset();
      return is_null(v);
    }
    return Reader<T>::read(v, out.emplace());
  }
};

template <typename T>
struct Reader<std::vector<T>> {
  static bool read(value v, std::vector<T>& out) {
    simdjson::ondemand::array elements;
    if (v.get_array().get(elements) != simdjson::SUCCESS) return false;
    out.clear();
    for (auto element : elements) {
      value item;
      if (std::move(element).get(item) != simdjson::SUCCESS ||
          !Reader<T>::read(item, out.emplace_back())) {
        return false;
      }
    }
    return true;
  }
};

template <typename T>
struct Reader<std::unordered_map<std::string, T>> {
  static bool read(value v, std::unordered_map<std::string, T>& out) {
    simdjson::ondemand::object members;
    std::size_t count = 0;
    if (v.get_object().get(members) != simdjson::SUCCESS ||
        members.count_fields().get(count) != simdjson::SUCCESS) {
      return false;
    }
    out.clear();
    // Counted first: a map of tens of thousands of files is never rehashed as it fills.
    out.reserve(count);
    for (auto field : members) {
      simdjson::ondemand::field member;
      std::string_view key;
      if (std::move(field).get(member) != simdjson::SUCCESS || !key_of(member, key)) {
        return false;
      }
      auto [slot, added] = out.try_emplace(std::string(key));
      if (!added || !Reader<T>::read(member.value(), slot->second)) return false;
    }
    return true;
  }
};

// Reads a value into row `I` of a record.
template <typename T, std::size_t I>
bool read_row(value v, T& record) {
  return Reader<MemberOf<T, I>>::read(v, record.*(std::get<I>(Record<T>::fields).member));
}

template <typename T, std::size_t... I>
constexpr std::array<bool (*)(value, T&), sizeof...(I)> row_readers(std::index_sequence<I...>) {
  return {&read_row<T, I>...};
}

// A record's members read in place: one absent from the text keeps what it held. A key of no row
// is skipped, as long as it is not given twice, after its value has been checked as the exact
// reader would check it.
template <IsRecord T>
struct Reader<T> {
  static bool read(value v, T& out) {
    using R = Rows<T>;
    static constexpr auto read_into_row = row_readers<T>(std::make_index_sequence<R::count>{});
    simdjson::ondemand::object members;
    if (v.get_object().get(members) != simdjson::SUCCESS) return false;
    std::uint64_t seen = 0;
    UnknownKeys unknown;
    for (auto field : members) {
      simdjson::ondemand::field member;
      std::string_view key;
      if (std::move(field).get(member) != simdjson::SUCCESS || !key_of(member, key)) {
        return false;
      }
      const std::size_t row = R::find(key);
      if (row == R::none) {
        if (!unknown.first_time(key) || !well_formed(member.value())) return false;
        continue;
      }
      if ((seen & R::bit(row)) != 0 || !read_into_row[row](member.value(), out)) return false;
      seen |= R::bit(row);
    }
    return (seen & R::required_mask) == R::required_mask;
  }
};

// The text `bytes` read into `value`; false when it declines (`value` may then hold part).
template <Json T>
bool read(std::string_view bytes, std::size_t room_after, T& value) {
  Document document;
  simdjson::ondemand::value root;
  return start(bytes, room_after, document) && document.root(root) &&
         Reader<T>::read(root, value) && document.ends_here();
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
