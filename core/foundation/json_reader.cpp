// The exact reader drives nlohmann's SAX parser: numbers arrive with their exact text (no detour
// through double), keys are seen one by one, nesting is bounded without recursion of our own, and
// every error says where it happened.

#include "core/foundation/json_reader.hpp"

#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/foundation/json_events.hpp"

namespace zenthor::json {

namespace {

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

// nlohmann's SAX events, handed on to the shared driver with each number in our own form.
class Sax final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Sax(detail::EventDriver& driver) : driver_(driver) {}

  bool null() override { return driver_.null(); }
  bool boolean(bool value) override { return driver_.boolean(value); }

  // Only numbers written with a minus sign arrive here.
  bool number_integer(number_integer_t value) override {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return driver_.number({.form = Number::Form::Negative,
                           .text = std::string_view(digits, end),
                           .value = std::nullopt});
  }

  bool number_unsigned(number_unsigned_t value) override {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return driver_.number({.form = Number::Form::Whole,
                           .text = std::string_view(digits, end),
                           .value = UInt128{value}});
  }

  // Fractions, exponents, and whole numbers too large for 64 bits, with their exact text.
  bool number_float(number_float_t, const string_t& raw) override {
    if (raw.find_first_of(".eE") != std::string::npos) {
      return driver_.number({.form = Number::Form::Fraction, .text = raw, .value = std::nullopt});
    }
    if (raw.starts_with('-')) {
      return driver_.number({.form = Number::Form::Negative, .text = raw, .value = std::nullopt});
    }
    return driver_.number({.form = Number::Form::Whole, .text = raw, .value = whole_number(raw)});
  }

  bool string(string_t& value) override { return driver_.string(value); }
  bool binary(binary_t&) override { return driver_.fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return driver_.start_object(); }
  bool key(string_t& name) override { return driver_.key(name); }
  bool end_object() override { return driver_.end_object(); }
  bool start_array(std::size_t) override { return driver_.start_array(); }
  bool end_array() override { return driver_.end_array(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the id.
    std::string_view what = ex.what();
    if (const std::size_t close = what.find("] "); what.starts_with("[") && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    return driver_.fail_with(std::string(what));
  }

 private:
  detail::EventDriver& driver_;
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
    return fail(detail::message_at("unexpected byte order mark", bytes, bytes.data() + 1));
  }
  detail::EventDriver driver(bytes, root);
  driver.cursor = bytes.data();
  Sax sax(driver);
  const TrackingIterator first(bytes.data(), &driver.cursor);
  const TrackingIterator last(bytes.data() + bytes.size(), &driver.cursor);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(first, last, &sax);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!ok) return fail(driver.message().empty() ? "invalid JSON" : driver.message());
  // The parser takes a NUL byte for the end of the input. No NUL can be part of a value that
  // parsed, so one here lies after the value.
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()); nul != nullptr) {
    return fail(
        detail::message_at("trailing characters", bytes, static_cast<const char*>(nul) + 1));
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
