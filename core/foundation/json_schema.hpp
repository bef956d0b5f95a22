#pragma once

// Typed reading and writing on top of the JSON readers and json::Writer. A record type is
// described once by rows that bind a key to a member; the member's type decides how its value is
// read and written, so a row cannot point a key at a value of another type:
//
//   template <> struct json::Record<Link> {
//     static constexpr std::string_view name = "Link";
//     static constexpr std::tuple fields{json::required_field("label", &Link::label),
//                                        json::required_field("url", &Link::url)};
//   };
//
// Supported member types: std::string, bool, unsigned integers up to 64 bits, UInt128,
// std::filesystem::path (as its text), std::optional<T> (null reads as empty), std::vector<T>,
// std::unordered_map<std::string, T> (an object with any keys) and other records. Anything else
// gets a json::Value<T> specialisation next to the type.
//
// Two readers use the same rows: the direct one (json_direct.hpp) reads simdjson's parsed
// document straight into the value, and the exact one (json_reader.hpp) hands its events to the
// sinks below and has the final word, with every message saying where. A file is read through
// read_into or read_as (json_direct.hpp): the direct reader first, the exact one for any text the
// direct one declines.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/foundation/json_reader.hpp"
#include "core/foundation/json_writer.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor::json {

// How a T is read and written. A specialisation gives `expected()` (its name in messages),
// `write(Writer&, const T&)`, the readers among read_null(T&), read_boolean(T&, bool),
// read_number(T&, const Number&), read_string(T&, std::string_view), read_object(T&) and
// read_array(T&) that apply (every other kind of value is refused as the wrong type), and
// `is_empty(const T&)` when a row may leave an empty value out. The direct reader uses a type's
// own read_string, read_boolean and read_null; its numbers, objects and arrays are left to the
// exact reader.
template <typename T>
struct Value;

// A record's `name` and its `fields`: a std::tuple of rows made by the functions below.
template <typename T>
struct Record;

template <typename T>
concept ReadsNull = requires(T& t) {
  { Value<T>::read_null(t) } -> std::same_as<Status>;
};
template <typename T>
concept ReadsBoolean = requires(T& t, bool b) {
  { Value<T>::read_boolean(t, b) } -> std::same_as<Status>;
};
template <typename T>
concept ReadsNumber = requires(T& t, const Number& n) {
  { Value<T>::read_number(t, n) } -> std::same_as<Status>;
};
template <typename T>
concept ReadsString = requires(T& t, std::string_view s) {
  { Value<T>::read_string(t, s) } -> std::same_as<Status>;
};
template <typename T>
concept ReadsObject = requires(T& t) {
  { Value<T>::read_object(t) } -> std::same_as<std::unique_ptr<ObjectSink>>;
};
template <typename T>
concept ReadsArray = requires(T& t) {
  { Value<T>::read_array(t) } -> std::same_as<std::unique_ptr<ArraySink>>;
};

// A type this scheme can read and write.
template <typename T>
concept Json = requires(Writer& w, const T& t) {
  { Value<T>::expected() } -> std::convertible_to<std::string>;
  Value<T>::write(w, t);
}
&&(ReadsNull<T> || ReadsBoolean<T> || ReadsNumber<T> || ReadsString<T> || ReadsObject<T> ||
   ReadsArray<T>);

// A type whose values can carry nothing (false, empty, absent).
template <typename T>
concept HasEmpty = requires(const T& t) {
  { Value<T>::is_empty(t) } -> std::same_as<bool>;
};

template <typename T>
concept IsRecord = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields;
};

// One row of a record: a key bound to a member.
template <typename R, typename M>
struct Field {
  using Owner = R;
  using Member = M;
  std::string_view key;
  M R::*member;
  bool required = false;
  bool omit_when_empty = false;  // when writing
};

template <typename R, Json M>
constexpr Field<R, M> required_field(std::string_view key, M R::*member) {
  return {.key = key, .member = member, .required = true};
}

// Absent from the text, the member keeps the value it had.
template <typename R, Json M>
constexpr Field<R, M> optional_field(std::string_view key, M R::*member) {
  return {.key = key, .member = member};
}

// The row is not written when its value carries nothing.
template <typename R, HasEmpty M>
constexpr Field<R, M> omit_when_empty(Field<R, M> field) {
  field.omit_when_empty = true;
  return field;
}

// ---- A record's rows as plain arrays, in row order, for loops to go through ----

template <typename T>
using FieldsOf = std::remove_cvref_t<decltype(Record<T>::fields)>;

// The member type of row `I` of record T.
template <typename T, std::size_t I>
using MemberOf = typename std::tuple_element_t<I, FieldsOf<T>>::Member;

template <typename T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> row_keys(std::index_sequence<I...>) {
  return {std::get<I>(Record<T>::fields).key...};
}

template <typename T, std::size_t... I>
constexpr std::array<bool, sizeof...(I)> row_required(std::index_sequence<I...>) {
  return {std::get<I>(Record<T>::fields).required...};
}

template <typename T>
struct Rows {
  static constexpr std::size_t count = std::tuple_size_v<FieldsOf<T>>;
  // What find() gives for a key of no row.
  static constexpr std::size_t none = count;

  static constexpr std::array<std::string_view, count> keys =
      row_keys<T>(std::make_index_sequence<count>{});
  static constexpr std::array<bool, count> required =
      row_required<T>(std::make_index_sequence<count>{});

  // The rows that are seen are marked in a bit mask, one bit per row.
  static constexpr std::uint64_t bit(std::size_t row) { return std::uint64_t{1} << row; }

  static constexpr std::uint64_t required_mask = [] {
    std::uint64_t mask = 0;
    for (std::size_t row = 0; row < count; ++row) {
      if (required[row]) mask |= std::uint64_t{1} << row;
    }
    return mask;
  }();

  // The row whose key is `key`, or `none`.
  static constexpr std::size_t find(std::string_view key) {
    for (std::size_t row = 0; row < count; ++row) {
      if (keys[row] == key) return row;
    }
    return none;
  }
};

template <typename T, std::size_t... I>
consteval std::array<bool, sizeof...(I)> rows_of_record(std::index_sequence<I...>) {
  return {std::is_same_v<typename std::tuple_element_t<I, FieldsOf<T>>::Owner, T>...};
}

// The keys of a record are distinct, its rows are all of this record, and there are no more of
// them than bits to mark them seen.
template <typename T>
consteval bool rows_are_sound() {
  using R = Rows<T>;
  if (R::count > 64) return false;
  for (std::size_t i = 0; i < R::count; ++i) {
    for (std::size_t j = i + 1; j < R::count; ++j) {
      if (R::keys[i] == R::keys[j]) return false;
    }
  }
  for (const bool own : rows_of_record<T>(std::make_index_sequence<R::count>{})) {
    if (!own) return false;
  }
  return true;
}

// ---- Sinks: where the exact reader puts the values it reads ----

template <Json T>
class Sink final : public ValueSink {
 public:
  explicit Sink(T* target = nullptr) : target_(target) {}
  void retarget(T& target) { target_ = &target; }

  std::string expected() const override { return Value<T>::expected(); }

  Status null() override {
    if constexpr (ReadsNull<T>) return Value<T>::read_null(*target_);
    return ValueSink::null();
  }
  Status boolean(bool value) override {
    if constexpr (ReadsBoolean<T>) return Value<T>::read_boolean(*target_, value);
    return ValueSink::boolean(value);
  }
  Status number(const Number& number) override {
    if constexpr (ReadsNumber<T>) return Value<T>::read_number(*target_, number);
    return ValueSink::number(number);
  }
  Status string(std::string_view value) override {
    if constexpr (ReadsString<T>) return Value<T>::read_string(*target_, value);
    return ValueSink::string(value);
  }
  Result<std::unique_ptr<ObjectSink>> object() override {
    if constexpr (ReadsObject<T>) return Value<T>::read_object(*target_);
    return ValueSink::object();
  }
  Result<std::unique_ptr<ArraySink>> array() override {
    if constexpr (ReadsArray<T>) return Value<T>::read_array(*target_);
    return ValueSink::array();
  }

 private:
  T* target_;
};

template <Json T>
class ListSink final : public ArraySink {
 public:
  explicit ListSink(std::vector<T>& list) : list_(list) { list_.clear(); }
  ValueSink& element() override {
    // The element before is complete: nothing points into the list while it grows.
    element_.retarget(list_.emplace_back());
    return element_;
  }

 private:
  std::vector<T>& list_;
  Sink<T> element_;
};

template <Json T>
class MapSink final : public ObjectSink {
 public:
  explicit MapSink(std::unordered_map<std::string, T>& map) : map_(map) { map_.clear(); }
  Result<ValueSink*> member(const std::string& key) override {
    auto [slot, added] = map_.try_emplace(key);
    if (!added) return fail(repeated_key_error(key));
    value_.retarget(slot->second);
    return &value_;
  }
  bool refuses_repeated_keys() const override { return true; }
  Status finish() override { return {}; }

 private:
  std::unordered_map<std::string, T>& map_;
  Sink<T> value_;
};

// One sink per row, each aimed at its member of the record.
template <typename T, typename Indices>
struct RowSinks;
template <typename T, std::size_t... I>
struct RowSinks<T, std::index_sequence<I...>> {
  using type = std::tuple<Sink<MemberOf<T, I>>...>;

  static type make(T& record) {
    return type(Sink<MemberOf<T, I>>(&(record.*(std::get<I>(Record<T>::fields).member)))...);
  }
  static std::array<ValueSink*, sizeof...(I)> pointers(type& sinks) {
    return {&std::get<I>(sinks)...};
  }
};

template <IsRecord T>
class RecordSink final : public ObjectSink {
  using R = Rows<T>;
  using Sinks = RowSinks<T, std::make_index_sequence<R::count>>;

 public:
  explicit RecordSink(T& record) : sinks_(Sinks::make(record)), by_row_(Sinks::pointers(sinks_)) {}
  RecordSink(const RecordSink&) = delete;  // by_row_ points into sinks_
  RecordSink& operator=(const RecordSink&) = delete;

  Result<ValueSink*> member(const std::string& key) override {
    const std::size_t row = R::find(key);
    if (row == R::none) return nullptr;  // a key of no meaning here, skipped
    seen_ |= R::bit(row);
    return by_row_[row];
  }

  Status finish() override {
    for (std::size_t row = 0; row < R::count; ++row) {
      if (R::required[row] && (seen_ & R::bit(row)) == 0) {
        return fail("missing field `" + std::string(R::keys[row]) + "`");
      }
    }
    return {};
  }

 private:
  typename Sinks::type sinks_;
  std::array<ValueSink*, R::count> by_row_;
  std::uint64_t seen_ = 0;
};

// ---- The supported types ----

template <>
struct Value<std::string> {
  static std::string expected() { return "a string"; }
  static Status read_string(std::string& out, std::string_view text) {
    out.assign(text);
    return {};
  }
  static void write(Writer& w, const std::string& value) { w.string(value); }
  static bool is_empty(const std::string& value) { return value.empty(); }
};

template <>
struct Value<bool> {
  static std::string expected() { return "a boolean"; }
  static Status read_boolean(bool& out, bool value) {
    out = value;
    return {};
  }
  static void write(Writer& w, bool value) { w.boolean(value); }
  static bool is_empty(bool value) { return !value; }
};

template <typename T>
requires std::unsigned_integral<T> &&(!std::same_as<T, bool>)&&(sizeof(T) <= 8) struct Value<T> {
  static std::string expected() {
    std::string name = "u";  // not `"u" + std::string`: a false -Wrestrict from GCC 12 -O3
    name += std::to_string(std::numeric_limits<T>::digits);
    return name;
  }
  static Status read_number(T& out, const Number& number) {
    auto value = unsigned_value(number, std::numeric_limits<T>::max(), expected());
    if (!value) return std::unexpected(std::move(value.error()));
    out = static_cast<T>(*value);
    return {};
  }
  static void write(Writer& w, T value) { w.number(value); }
  static bool is_empty(T value) { return value == 0; }
};

template <>
struct Value<UInt128> {
  static std::string expected() { return "u128"; }
  static Status read_number(UInt128& out, const Number& number) {
    auto value = unsigned_value(number, ~UInt128{0}, expected());
    if (!value) return std::unexpected(std::move(value.error()));
    out = *value;
    return {};
  }
  static void write(Writer& w, UInt128 value) { w.number(value); }
  static bool is_empty(UInt128 value) { return value == 0; }
};

// A path is stored as its text.
template <>
struct Value<std::filesystem::path> {
  static std::string expected() { return "a string"; }
  static Status read_string(std::filesystem::path& out, std::string_view text) {
    out = platform::path_from_utf8(text);
    return {};
  }
  static void write(Writer& w, const std::filesystem::path& value) {
    w.string(platform::path_to_utf8(value));
  }
};

template <Json T>
struct Value<std::optional<T>> {
  static std::string expected() { return Value<T>::expected() + " or null"; }
  static Status read_null(std::optional<T>& out) {
    out.reset();
    return {};
  }
  static Status read_boolean(std::optional<T>& out, bool value) requires ReadsBoolean<T> {
    return Value<T>::read_boolean(out.emplace(), value);
  }
  static Status read_number(std::optional<T>& out, const Number& number) requires ReadsNumber<T> {
    return Value<T>::read_number(out.emplace(), number);
  }
  static Status read_string(std::optional<T>& out, std::string_view text) requires ReadsString<T> {
    return Value<T>::read_string(out.emplace(), text);
  }
  static std::unique_ptr<ObjectSink> read_object(std::optional<T>& out) requires ReadsObject<T> {
    return Value<T>::read_object(out.emplace());
  }
  static std::unique_ptr<ArraySink> read_array(std::optional<T>& out) requires ReadsArray<T> {
    return Value<T>::read_array(out.emplace());
  }
  static void write(Writer& w, const std::optional<T>& value) {
    if (value) {
      Value<T>::write(w, *value);
    } else {
      w.null();
    }
  }
  static bool is_empty(const std::optional<T>& value) { return !value; }
};

template <Json T>
struct Value<std::vector<T>> {
  static std::string expected() { return "a sequence"; }
  static std::unique_ptr<ArraySink> read_array(std::vector<T>& out) {
    return std::make_unique<ListSink<T>>(out);
  }
  static void write(Writer& w, const std::vector<T>& list) {
    w.begin_array();
    for (const T& item : list) Value<T>::write(w, item);
    w.end_array();
  }
  static bool is_empty(const std::vector<T>& list) { return list.empty(); }
};

template <Json T>
struct Value<std::unordered_map<std::string, T>> {
  static std::string expected() { return "a map"; }
  static std::unique_ptr<ObjectSink> read_object(std::unordered_map<std::string, T>& out) {
    return std::make_unique<MapSink<T>>(out);
  }
  // Members in the map's iteration order.
  static void write(Writer& w, const std::unordered_map<std::string, T>& map) {
    w.begin_object();
    for (const auto& [key, value] : map) {
      w.key(key);
      Value<T>::write(w, value);
    }
    w.end_object();
  }
  static bool is_empty(const std::unordered_map<std::string, T>& map) { return map.empty(); }
};

// Writes row `I` of a record: its key and value, unless the row leaves an empty value out.
template <typename T, std::size_t I>
void write_row(Writer& w, const T& record) {
  using M = MemberOf<T, I>;
  const auto& field = std::get<I>(Record<T>::fields);
  const M& value = record.*(field.member);
  if constexpr (HasEmpty<M>) {
    if (field.omit_when_empty && Value<M>::is_empty(value)) return;
  }
  w.key(field.key);
  Value<M>::write(w, value);
}

template <typename T, std::size_t... I>
constexpr std::array<void (*)(Writer&, const T&), sizeof...(I)> row_writers(
    std::index_sequence<I...>) {
  return {&write_row<T, I>...};
}

template <IsRecord T>
struct Value<T> {
  static_assert(rows_are_sound<T>(), "a record's keys must be distinct, at most 64, and its own");

  static std::string expected() { return "struct " + std::string(Record<T>::name); }
  static std::unique_ptr<ObjectSink> read_object(T& out) {
    return std::make_unique<RecordSink<T>>(out);
  }
  // Members in row order.
  static void write(Writer& w, const T& record) {
    static constexpr auto writers = row_writers<T>(std::make_index_sequence<Rows<T>::count>{});
    w.begin_object();
    for (const auto write_one : writers) write_one(w, record);
    w.end_object();
  }
};

// ---- Entry points ----

// Reads `bytes` into `value` by the exact reader alone; members the text does not set keep what
// they held. Files are read by read_into and read_as (json_direct.hpp), which try the direct
// reader first.
template <Json T>
Status read_exact(std::string_view bytes, T& value) {
  Sink<T> sink(&value);
  return read(bytes, sink);
}

template <Json T>
void write_value(Writer& w, const T& value) {
  Value<T>::write(w, value);
}

template <Json T>
std::string write(const T& value, Layout layout) {
  Writer w(layout);
  write_value(w, value);
  return w.take();
}

}  // namespace zenthor::json
