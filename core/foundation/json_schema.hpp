#pragma once

// Typed reading and writing on top of json::read and json::Writer. A record type is described
// once by rows that bind a key to a member; the member's type decides how its value is read and
// written, so a row cannot point a key at a value of another type:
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
// `is_empty(const T&)` when a row may leave an empty value out.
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

// ---- Sinks: where values read from the text go ----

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
  void expect_members(std::size_t count) override { map_.reserve(count); }
  Status finish() override { return {}; }

 private:
  std::unordered_map<std::string, T>& map_;
  Sink<T> value_;
};

template <typename Fields, typename Indices>
struct SinksOf;
template <typename Fields, std::size_t... I>
struct SinksOf<Fields, std::index_sequence<I...>> {
  using type = std::tuple<Sink<typename std::tuple_element_t<I, Fields>::Member>...>;
};

template <typename T>
using FieldsOf = std::remove_cvref_t<decltype(Record<T>::fields)>;

// The keys of a record are distinct, its rows are all of this record, and there are no more of
// them than bits to mark them seen.
template <typename T>
consteval bool rows_are_sound() {
  constexpr std::size_t count = std::tuple_size_v<FieldsOf<T>>;
  if (count > 64) return false;
  return std::apply(
      [](const auto&... field) {
        const std::string_view keys[] = {field.key...};
        const bool own =
            (std::is_same_v<typename std::remove_cvref_t<decltype(field)>::Owner, T> && ...);
        for (std::size_t i = 0; i < sizeof...(field); ++i) {
          for (std::size_t j = i + 1; j < sizeof...(field); ++j) {
            if (keys[i] == keys[j]) return false;
          }
        }
        return own;
      },
      Record<T>::fields);
}

template <IsRecord T>
class RecordSink final : public ObjectSink {
  static constexpr std::size_t kCount = std::tuple_size_v<FieldsOf<T>>;
  using Indices = std::make_index_sequence<kCount>;

 public:
  explicit RecordSink(T& record) : sinks_(make_sinks(record, Indices{})) {}

  Result<ValueSink*> member(const std::string& key) override { return find(key, Indices{}); }

  Status finish() override { return check_required(Indices{}); }

 private:
  using Sinks = typename SinksOf<FieldsOf<T>, Indices>::type;

  template <std::size_t... I>
  static Sinks make_sinks(T& record, std::index_sequence<I...>) {
    return Sinks(Sink(&(record.*(std::get<I>(Record<T>::fields).member)))...);
  }

  template <std::size_t... I>
  ValueSink* find(const std::string& key, std::index_sequence<I...>) {
    ValueSink* found = nullptr;
    (void)((std::get<I>(Record<T>::fields).key == key
                ? (found = &std::get<I>(sinks_), seen_ |= std::uint64_t{1} << I, true)
                : false) ||
           ...);
    return found;  // nullptr: a key of no meaning here, skipped
  }

  template <std::size_t... I>
  Status check_required(std::index_sequence<I...>) const {
    std::string_view missing;
    (void)(((std::get<I>(Record<T>::fields).required && !(seen_ & (std::uint64_t{1} << I)))
                ? (missing = std::get<I>(Record<T>::fields).key, true)
                : false) ||
           ...);
    if (!missing.empty()) return fail("missing field `" + std::string(missing) + "`");
    return {};
  }

  Sinks sinks_;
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

template <IsRecord T>
struct Value<T> {
  static_assert(rows_are_sound<T>(), "a record's keys must be distinct, at most 64, and its own");

  static std::string expected() { return "struct " + std::string(Record<T>::name); }
  static std::unique_ptr<ObjectSink> read_object(T& out) {
    return std::make_unique<RecordSink<T>>(out);
  }
  // Members in row order.
  static void write(Writer& w, const T& record) {
    w.begin_object();
    std::apply([&](const auto&... field) { (write_member(w, record, field), ...); },
               Record<T>::fields);
    w.end_object();
  }

 private:
  template <typename M>
  static void write_member(Writer& w, const T& record, const Field<T, M>& field) {
    const M& value = record.*(field.member);
    if constexpr (HasEmpty<M>) {
      if (field.omit_when_empty && Value<M>::is_empty(value)) return;
    }
    w.key(field.key);
    Value<M>::write(w, value);
  }
};

// ---- Entry points ----

// Reads `bytes` into `value`; members the text does not set keep what they held. The fast reader
// takes nearly every file; a text it does not take whole is read again by the exact reader, from
// the value as it was, so that both the values and the messages are the exact reader's.
// `room_after` is how many bytes past the text may be read (not changed): with 64 or more the
// fast reader reads the text where it lies instead of a padded copy.
template <Json T>
Status read_into(std::string_view bytes, T& value, std::size_t room_after = 0) {
  T fast = value;
  if (Sink<T> sink(&fast); read_fast(bytes, sink, room_after)) {
    value = std::move(fast);
    return {};
  }
  Sink<T> sink(&value);
  return read(bytes, sink);
}

template <Json T>
Result<T> read_as(std::string_view bytes, std::size_t room_after = 0) {
  T value{};
  if (Status status = read_into(bytes, value, room_after); !status) {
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
