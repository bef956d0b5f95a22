// The reader drives nlohmann's SAX parser: numbers arrive with their exact text (no detour through
// double), keys are seen one by one, and nesting is bounded without recursion of our own.

#include "core/foundation/json_reader.hpp"

#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace zenthor::json {

namespace {

// Objects with more keys than this look repeated keys up in a hash set instead of a scan.
constexpr std::size_t kKeysScanned = 16;

// An iterator over the input that remembers how far the parser got, for error positions.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) {
    return a.at_ == b.at_;
  }

 private:
  const char* at_;
  const char** furthest_;
};

// "{what} at line L column C" for the character just before `end`.
std::string message_at(std::string_view what, std::string_view text, const char* end) {
  std::size_t line = 1;
  const char* line_start = text.data();
  for (const char* p = text.data(); p < end; ++p) {
    if (*p == '\n') {
      ++line;
      line_start = p + 1;
    }
  }
  return fmt::format("{} at line {} column {}", what, line, end - line_start);
}

class Driver final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Driver(std::string_view text, ValueSink& root) : text_(text), root_(&root) {}

  const char* cursor = nullptr;  // how far the parser has read
  const std::string& message() const { return message_; }

  bool null() override {
    if (skip_depth_ > 0) return true;
    ValueSink* sink = next_sink();
    return sink == nullptr || check(sink->null());
  }

  bool boolean(bool value) override {
    if (skip_depth_ > 0) return true;
    ValueSink* sink = next_sink();
    return sink == nullptr || check(sink->boolean(value));
  }

  // Only numbers written with a minus sign arrive here.
  bool number_integer(number_integer_t value) override {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return number({.form = Number::Form::Negative,
                   .text = std::string_view(digits, end),
                   .value = std::nullopt});
  }

  bool number_unsigned(number_unsigned_t value) override {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return number({.form = Number::Form::Whole,
                   .text = std::string_view(digits, end),
                   .value = UInt128{value}});
  }

  // Fractions, exponents, and whole numbers too large for 64 bits, with their exact text.
  bool number_float(number_float_t, const string_t& raw) override {
    if (raw.find_first_of(".eE") != std::string::npos) {
      return number({.form = Number::Form::Fraction, .text = raw, .value = std::nullopt});
    }
    if (raw.starts_with('-')) {
      return number({.form = Number::Form::Negative, .text = raw, .value = std::nullopt});
    }
    return number({.form = Number::Form::Whole, .text = raw, .value = whole_number(raw)});
  }

  bool string(string_t& value) override {
    if (skip_depth_ > 0) return true;
    ValueSink* sink = next_sink();
    return sink == nullptr || check(sink->string(value));
  }

  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (!enter()) return false;
    ValueSink* sink = nullptr;
    if (skip_open(sink)) return true;
    auto object = sink->object();
    if (!object) return fail(object.error().cause());
    frames_.emplace_back(std::move(*object), nullptr, keys_.size());
    return true;
  }

  bool key(string_t& name) override {
    if (skip_depth_ > 0) return true;
    Frame& frame = frames_.back();
    if (!frame.object->refuses_repeated_keys() && !first_time(frame, name)) {
      return fail(repeated_key_error(name).cause());
    }
    auto sink = frame.object->member(name);
    if (!sink) return fail(sink.error().cause());
    frame.pending = *sink;
    return true;
  }

  bool end_object() override {
    --depth_;
    if (skip_close()) return true;
    Frame& frame = frames_.back();
    if (!check(frame.object->finish())) return false;
    keys_.resize(frame.first_key);
    frames_.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (!enter()) return false;
    ValueSink* sink = nullptr;
    if (skip_open(sink)) return true;
    auto array = sink->array();
    if (!array) return fail(array.error().cause());
    frames_.emplace_back(nullptr, std::move(*array), keys_.size());
    return true;
  }

  bool end_array() override {
    --depth_;
    if (skip_close()) return true;
    frames_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the id.
    std::string_view what = ex.what();
    if (const std::size_t close = what.find("] "); what.starts_with("[") && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    message_ = std::string(what);
    return false;
  }

 private:
  struct Frame {
    Frame(std::unique_ptr<ObjectSink> object_sink, std::unique_ptr<ArraySink> array_sink,
          std::size_t first_key_index)
        : object(std::move(object_sink)),
          array(std::move(array_sink)),
          first_key(first_key_index) {}

    std::unique_ptr<ObjectSink> object;  // one of these two
    std::unique_ptr<ArraySink> array;
    std::size_t first_key = 0;  // this object's keys in keys_, while there are few
    std::unique_ptr<std::unordered_set<std::string>> many_keys;
    ValueSink* pending = nullptr;  // where the value after the last key goes; nullptr skips it
  };

  bool number(const Number& value) {
    if (skip_depth_ > 0) return true;
    ValueSink* sink = next_sink();
    return sink == nullptr || check(sink->number(value));
  }

  // Our own errors carry the position the parser had reached.
  bool fail(std::string_view what) {
    message_ = message_at(what, text_, cursor);
    return false;
  }

  bool check(const Status& status) { return status ? true : fail(status.error().cause()); }

  // Counts one more open container against the depth limit.
  bool enter() {
    if (++depth_ > kMaxDepth) return fail("recursion limit exceeded");
    return true;
  }

  // Counts a container opening inside a skipped value, or starts skipping one that opens
  // where nothing reads it; false when the container is to be read. `sink` is where it goes.
  bool skip_open(ValueSink*& sink) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    sink = next_sink();
    if (sink == nullptr) skip_depth_ = 1;
    return sink == nullptr;
  }

  // Counts a container closing inside a skipped value; false when the container was read.
  bool skip_close() {
    if (skip_depth_ == 0) return false;
    --skip_depth_;  // back to 0 with the skipped value's own closing bracket
    return true;
  }

  // Where the value now arriving goes; nullptr when it is to be skipped.
  ValueSink* next_sink() {
    if (frames_.empty()) return root_;
    Frame& frame = frames_.back();
    if (frame.array) return &frame.array->element();
    return std::exchange(frame.pending, nullptr);
  }

  // Records `key` for the open object; false when it was there already.
  bool first_time(Frame& frame, const std::string& key) {
    if (frame.many_keys) return frame.many_keys->insert(key).second;
    for (std::size_t i = frame.first_key; i < keys_.size(); ++i) {
      if (keys_[i] == key) return false;
    }
    if (keys_.size() - frame.first_key < kKeysScanned) {
      keys_.push_back(key);
      return true;
    }
    frame.many_keys = std::make_unique<std::unordered_set<std::string>>(
        std::make_move_iterator(keys_.begin() + static_cast<std::ptrdiff_t>(frame.first_key)),
        std::make_move_iterator(keys_.end()));
    keys_.resize(frame.first_key);
    return frame.many_keys->insert(key).second;
  }

  std::string_view text_;
  ValueSink* root_;
  std::vector<Frame> frames_;
  std::vector<std::string> keys_;  // keys of the open objects, outermost first
  std::size_t depth_ = 0;
  std::size_t skip_depth_ = 0;  // open containers inside a skipped value
  std::string message_;
};

std::string describe(const Number& number) {
  const char* kind = number.form == Number::Form::Fraction ? "floating point" : "integer";
  return fmt::format("{} `{}`", kind, number.text);
}

}  // namespace

Error repeated_key_error(std::string_view key) {
  return Error(fmt::format("duplicate field `{}`", key));
}

Status ValueSink::null() { return std::unexpected(wrong_type("null")); }
Status ValueSink::boolean(bool value) {
  return std::unexpected(wrong_type(fmt::format("boolean `{}`", value)));
}
Status ValueSink::number(const Number& number) {
  return std::unexpected(wrong_type(describe(number)));
}
Status ValueSink::string(std::string_view) { return std::unexpected(wrong_type("string")); }
Result<std::unique_ptr<ObjectSink>> ValueSink::object() {
  return std::unexpected(wrong_type("map"));
}
Result<std::unique_ptr<ArraySink>> ValueSink::array() {
  return std::unexpected(wrong_type("sequence"));
}

Error ValueSink::wrong_type(std::string_view found) const {
  return Error(fmt::format("invalid type: {}, expected {}", found, expected()));
}

Status read(std::string_view bytes, ValueSink& root) {
  // The parser would skip a byte order mark; JSON text has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return fail(message_at("unexpected byte order mark", bytes, bytes.data() + 1));
  }
  Driver driver(bytes, root);
  driver.cursor = bytes.data();
  const TrackingIterator first(bytes.data(), &driver.cursor);
  const TrackingIterator last(bytes.data() + bytes.size(), &driver.cursor);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(first, last, &driver);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!ok) return fail(driver.message().empty() ? "invalid JSON" : driver.message());
  // The parser takes a NUL byte for the end of the input. No NUL can be part of a value that
  // parsed, so one here lies after the value.
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()); nul != nullptr) {
    return fail(message_at("trailing characters", bytes, static_cast<const char*>(nul) + 1));
  }
  return {};
}

Result<UInt128> unsigned_value(const Number& number, UInt128 max, std::string_view expected) {
  if (number.form == Number::Form::Fraction) {
    return fail(fmt::format("invalid type: {}, expected {}", describe(number), expected));
  }
  if (number.form == Number::Form::Negative || !number.value || *number.value > max) {
    return fail(fmt::format("invalid value: {}, expected {}", describe(number), expected));
  }
  return *number.value;
}

std::optional<UInt128> whole_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr UInt128 kMax = ~UInt128{0};
  UInt128 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace zenthor::json
