#pragma once

// Reading a large typed value straight from simdjson's parsed document, with no events and no
// sink objects between them: each type of the scheme walks its part of the document itself.
// It takes only texts that read without any question (no unknown or repeated key, no missing
// one, no number but a whole one that fits); for anything else it gives up, and read_as_direct
// reads the text the usual way, whose values and messages count. Included only where a large file
// is read, since it brings in simdjson's header.

#include <simdjson.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/foundation/json_reader.hpp"
#include "core/foundation/json_schema.hpp"

namespace zenthor::json {

namespace direct {

using simdjson::dom::element;

template <typename T>
struct Reader;

// A type whose every part this reader knows.
template <typename T>
concept Readable = requires(element e, T& out) {
  { Reader<T>::read(e, out) } -> std::same_as<bool>;
};

template <>
struct Reader<std::string> {
  static bool read(element e, std::string& out) {
    std::string_view text;
    if (e.get_string().get(text) != simdjson::SUCCESS) return false;
    out.assign(text);
    return true;
  }
};

template <>
struct Reader<bool> {
  static bool read(element e, bool& out) { return e.get_bool().get(out) == simdjson::SUCCESS; }
};

// Whole numbers within the type; a negative zero never reaches here (see read_as_direct).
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

template <>
struct Reader<UInt128> {
  static bool read(element e, UInt128& out) {
    std::uint64_t value = 0;
    if (!Reader<std::uint64_t>::read(e, value)) return false;
    out = value;
    return true;
  }
};

template <Readable T>
struct Reader<std::optional<T>> {
  static bool read(element e, std::optional<T>& out) {
    if (e.is_null()) {
      out.reset();
      return true;
    }
    return Reader<T>::read(e, out.emplace());
  }
};

template <Readable T>
struct Reader<std::vector<T>> {
  static bool read(element e, std::vector<T>& out) {
    simdjson::dom::array elements;
    if (e.get_array().get(elements) != simdjson::SUCCESS) return false;
    out.clear();
    out.reserve(elements.size());
    for (element item : elements) {
      if (!Reader<T>::read(item, out.emplace_back())) return false;
    }
    return true;
  }
};

template <Readable T>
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

template <typename T, std::size_t... I>
consteval bool all_rows_readable(std::index_sequence<I...>) {
  return (Readable<typename std::tuple_element_t<I, FieldsOf<T>>::Member> && ...);
}

template <typename T>
concept ReadableRecord = IsRecord<T> &&
    all_rows_readable<T>(std::make_index_sequence<std::tuple_size_v<FieldsOf<T>>>{});

// A record's members read in place: one absent from the text keeps what it held.
template <ReadableRecord T>
struct Reader<T> {
  static constexpr std::size_t kCount = std::tuple_size_v<FieldsOf<T>>;

  static bool read(element e, T& out) {
    simdjson::dom::object members;
    if (e.get_object().get(members) != simdjson::SUCCESS) return false;
    std::uint64_t seen = 0;
    for (const simdjson::dom::key_value_pair member : members) {
      if (!read_member(member, out, seen, std::make_index_sequence<kCount>{})) return false;
    }
    return has_required(seen, std::make_index_sequence<kCount>{});
  }

 private:
  // False for a key of no row or one already seen.
  template <std::size_t... I>
  static bool read_member(const simdjson::dom::key_value_pair& member, T& out, std::uint64_t& seen,
                          std::index_sequence<I...>) {
    bool read = false;
    (void)((std::get<I>(Record<T>::fields).key == member.key
                ? (read = (seen & (std::uint64_t{1} << I)) == 0 &&
                          Reader<typename std::tuple_element_t<I, FieldsOf<T>>::Member>::read(
                              member.value, out.*(std::get<I>(Record<T>::fields).member)),
                   seen |= std::uint64_t{1} << I, true)
                : false) ||
           ...);
    return read;
  }

  template <std::size_t... I>
  static bool has_required(std::uint64_t seen, std::index_sequence<I...>) {
    return ((!std::get<I>(Record<T>::fields).required || (seen & (std::uint64_t{1} << I)) != 0) &&
            ...);
  }
};

// The document of `bytes` read into `value`; false when it gives up (value may then hold part).
template <Readable T>
bool read(std::string_view bytes, std::size_t room_after, T& value) {
  // The parsed document holds a negative zero as a plain 0, which an unsigned field must refuse.
  if (holds_negative_zero(bytes)) return false;
  simdjson::dom::parser parser;
  element document;
  const bool copy = room_after < simdjson::SIMDJSON_PADDING;
  return parser.parse(bytes.data(), bytes.size(), copy).get(document) == simdjson::SUCCESS &&
         Reader<T>::read(document, value);
}

}  // namespace direct

// read_as, trying the direct reading first.
template <direct::Readable T>
Result<T> read_as_direct(const std::string& text) {
  T value{};
  if (direct::read(text, text.capacity() - text.size(), value)) return value;
  return read_as<T>(text);
}

}  // namespace zenthor::json
