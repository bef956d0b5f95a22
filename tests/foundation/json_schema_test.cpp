/*
 * Tests for the record-based JSON layer, where a json::Record specialization names each test
 * struct's field rows and the readers and the writer are exercised against them. One table ties
 * each read failure to its exact message and position. A second table checks that the direct
 * reader either reads a text to the same value as read_exact or declines it, and that read_as then
 * agrees with read_exact either way. The writer tests cover both layouts, which fields are left
 * out, a round trip through read_as, and string escaping at every byte position.
 */
#include "core/foundation/json_schema.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/foundation/json_direct.hpp"

namespace zenthor {
namespace {

// Part is the nested record; its defaulted equality lets whole read results be compared at once.
struct Part {
  std::string label;
  bool spare = false;

  friend bool operator==(const Part&, const Part&) = default;
};

// Sample holds one member of each shape the readers handle: a required 64-bit count, a 128-bit
// stamp, a 32-bit field whose default of 7 shows when an absent key leaves a member alone, an
// optional record, a list and a string-keyed map.
struct Sample {
  std::uint64_t count = 0;
  json::UInt128 stamp = 0;
  std::uint32_t small = 7;
  std::optional<Part> main;
  std::vector<Part> parts;
  std::unordered_map<std::string, Part> named;

  friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace

// The anonymous namespace is closed because an explicit specialization must be declared in a
// namespace enclosing json. Only label is required, and spare is written only when not empty, so
// false is left out, as the writer test shows.
template <>
struct json::Record<Part> {
  static constexpr std::string_view name = "Part";
  static constexpr std::tuple fields{
      json::required_field("label", &Part::label),
      json::omit_when_empty(json::optional_field("spare", &Part::spare)),
  };
};

// main and named are left out of output when empty, while parts, without omit_when_empty, is
// written even as an empty list; count is the only required key.
template <>
struct json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr std::tuple fields{
      json::required_field("count", &Sample::count),
      json::optional_field("stamp", &Sample::stamp),
      json::optional_field("small", &Sample::small),
      json::omit_when_empty(json::optional_field("main", &Sample::main)),
      json::optional_field("parts", &Sample::parts),
      json::omit_when_empty(json::optional_field("named", &Sample::named)),
  };
};

namespace {

// Folds success and failure into one string, "(read)" or the full error message, so each table row
// compares a single value.
std::string read_error(std::string_view text) {
  auto sample = json::read_as<Sample>(text);
  return sample ? "(read)" : sample.error().to_string();
}

// Nesting `depth` arrays deep under an unknown key of the root object (which is depth 1).
std::string nested_under_unknown_key(std::size_t depth) {
  // Depth d gives d - 1 brackets each way, so the innermost array is empty; for d = 3 the text is
  // {"count": 1, "x": [[]]}.
  return R"({"count": 1, "x": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The NUL rows build std::string with an explicit length so the embedded NUL and the bytes after
// it reach the reader, which reports them as trailing characters at the NUL's own position. A
// repeated key inside a value that no row reads is accepted.
TEST(JsonReadRules, OneRuleForEveryKindOfInput) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: reads; else the whole message
  };
  // A duplicate is reported at the closing quote of its repeat: in {"count": 1, "count": 1} that
  // quote is column 20. A missing key is reported at the object's closing brace, column 12 of
  // {"small": 1}. Syntax errors keep the parser's own wording, with a comma before column.
  const Case cases[] = {
      {"plain", R"({"count": 1})", nullptr},
      {"white space around", " \t\r\n{\"count\": 1}\n ", nullptr},
      {"duplicate known key", R"({"count": 1, "count": 1})",
       "duplicate field `count` at line 1 column 20"},
      {"duplicate known key in a nested record", R"({"count": 1, "main": {"label": "a",
  "label": "b"}})",
       "duplicate field `label` at line 2 column 9"},
      {"duplicate unknown key", R"({"count": 1, "x": 1, "x": 2})",
       "duplicate field `x` at line 1 column 24"},
      {"duplicate map key", R"({"count": 1, "named": {"a": {"label": "1"}, "a": {"label": "2"}}})",
       "duplicate field `a` at line 1 column 47"},
      {"many keys, the repeat far in",
       [] {
         // Forty distinct keys come before k3 repeats, so a duplicate must be caught far back in
         // the object. The 11 opening characters, 9 per key k0 to k9 and 10 per key k10 to k39 add
         // up to 401, which puts the repeat's closing quote at column 407.
         std::string text = R"({"count": 1)";
         for (int i = 0; i < 40; ++i) text += ", \"k" + std::to_string(i) + "\": 0";
         return text + R"(, "k3": 0})";
       }(),
       "duplicate field `k3` at line 1 column 407"},
      {"many map keys, the repeat far in",
       [] {
         // The same shape for map keys: forty entries, then m3 again with a different label, so
         // the rejection does not rest on the values being equal.
         std::string text = R"({"count": 1, "named": {)";
         for (int i = 0; i < 40; ++i) {
           text += (i == 0 ? "\"m" : ", \"m") + std::to_string(i) + R"(": {"label": "x"})";
         }
         return text + R"(, "m3": {"label": "y"}}})";
       }(),
       "duplicate field `m3` at line 1 column 937"},
      {"same key in sibling objects", R"({"count": 1, "parts": [{"label": "a"}, {"label": "b"}]})",
       nullptr},
      {"repeat inside an unknown key's value is not looked at",
       R"({"count": 1, "x": {"a": 1, "a": 2, "b": [{"c": 1, "c": 1}]}})", nullptr},
      {"byte order mark", "\xEF\xBB\xBF{\"count\": 1}",
       "unexpected byte order mark at line 1 column 1"},
      {"NUL byte then garbage", std::string("{\"count\": 1}\0garbage", 20),
       "trailing characters at line 1 column 13"},
      {"NUL byte on a later line", std::string("{\"count\": 1}\n  \0", 16),
       "trailing characters at line 2 column 3"},
      {"text after the value", R"({"count": 1} {})",
       "parse error at line 1, column 14: syntax error while parsing value - unexpected '{'; "
       "expected end of input"},
      {"missing required key", R"({"small": 1})", "missing field `count` at line 1 column 12"},
      {"missing required key in a list element", R"({"count": 1,
"parts": [{"spare": true}]})",
       "missing field `label` at line 2 column 25"},
      {"2^64 - 1 fits 64 bits", R"({"count": 18446744073709551615})", nullptr},
      {"2^64 on a 64-bit field", R"({"count": 18446744073709551616})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 31"},
      {"2^32 on a 32-bit field", R"({"count": 1, "small": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {"2^128 - 1 fits 128 bits",
       R"({"count": 1, "stamp": 340282366920938463463374607431768211455})", nullptr},
      {"2^128 on a 128-bit field",
       R"({"count": 1, "stamp": 340282366920938463463374607431768211456})",
       "invalid value: integer `340282366920938463463374607431768211456`, expected u128 at line 1 "
       "column 62"},
      {"fraction", R"({"count": 1.0})",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 14"},
      {"negative", R"({"count": -5})",
       "invalid value: integer `-5`, expected u64 at line 1 column 13"},
      {"wrong type in a list", R"({"count": 1, "parts": ["a"]})",
       "invalid type: string, expected struct Part at line 1 column 26"},
      {"null where no null is allowed", R"({"count": 1, "parts": null})",
       "invalid type: null, expected a sequence at line 1 column 26"},
      {"depth at the limit", nested_under_unknown_key(json::kMaxDepth), nullptr},
      {"depth past the limit", nested_under_unknown_key(json::kMaxDepth + 1),
       "recursion limit exceeded at line 1 column 146"},
      {"overlong UTF-8 in a text", "{\"count\": 1, \"x\": \"\xC0\xAF\"}",
       "parse error at line 1, column 20: syntax error while parsing value - invalid string: "
       // The parser quotes the raw byte; the message carries it as U+FFFD.
       "ill-formed UTF-8 byte; last read: '\"\uFFFD'"},
      {"syntax error", "{\n  \"count\": 1,\n}",
       "parse error at line 3, column 1: syntax error while parsing object key - unexpected '}'; "
       "expected string literal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_error(c.text), c.error ? c.error : "(read)");
  }
}

TEST(JsonReadRules, ValuesLandInTheirMembersExactly) {
  // The keys come in a different order from the rows, and main carries an unknown key whose nested
  // value holds a null. Both integers sit at their type maxima, so each member must be filled by
  // key and at full width.
  auto sample = json::read_as<Sample>(R"({
    "stamp": 340282366920938463463374607431768211455, "count": 18446744073709551615,
    "main": {"label": "m", "other": [1, {"x": null}]},
    "parts": [{"label": "a"}, {"label": "b", "spare": true}],
    "named": {"k": {"label": "v"}}
  })");
  ASSERT_TRUE(sample) << sample.error().to_string();
  EXPECT_EQ(sample->count, 18446744073709551615u);
  // ~UInt128{0} has all 128 bits set, the 2^128 - 1 written in the text.
  EXPECT_TRUE(sample->stamp == ~json::UInt128{0});
  EXPECT_EQ(sample->small, 7u) << "an absent key keeps the member's value";
  EXPECT_EQ(sample->main, (Part{"m", false}));
  EXPECT_EQ(sample->parts, (std::vector<Part>{{"a", false}, {"b", true}}));
  EXPECT_EQ(sample->named.at("k"), (Part{"v", false}));

  // An explicit null for the optional record reads as an empty optional rather than an error.
  auto none = json::read_as<Sample>(R"({"count": 0, "main": null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->main);
}

// Many keys in one object, each named `prefix` and a number, then `last`.
std::string many_keys(std::string_view prefix, int count, std::string_view last) {
  // last is pasted in raw, so it can repeat an earlier key or add a fresh one.
  std::string text = R"({"count": 1)";
  for (int i = 0; i < count; ++i)
    text += ", \"" + std::string(prefix) + std::to_string(i) + "\": 0";
  return text + ", " + std::string(last) + "}";
}

// The direct reader reads a text alone; the exact reader must then read it to the same value.
// Where they could differ (a negative zero, a fraction or a number past 64 bits where a member
// reads it, a depth at the limit) it declines and the exact one decides; so it does with every
// text the exact one refuses. A key of no row is skipped by both, whatever its value.
TEST(JsonReadRules, TheDirectReaderTakesOnlyWhatTheExactOneReadsAlike) {
  struct Case {
    const char* name;
    std::string text;
    bool direct;  // whether the direct reader takes it alone
  };
  // The direct reader declines on any -0 number outside a text, even one in a skipped array,
  // including a -0 that follows a text containing -0 or an escaped quote. It still takes -0.5,
  // -0e1 and -0 inside keys and texts. A number past 64 bits makes it decline even where nothing
  // reads it.
  const Case cases[] = {
      {"a whole file", R"({"count": 18446744073709551615, "stamp": 9223372036854775808,
        "small": 0, "main": null, "x": [true, false, null, -5, "\u00e9\ud83c\udfae", {}],
        "parts": [{"label": "a\"\/\n"}, {"label": "", "spare": true, "later": {"y": 1}}],
        "named": {"k": {"label": "v"}, "": {"label": "\u0000"}}})",
       true},
      {"every member, nothing unknown", R"({"count": 18446744073709551615, "stamp": 5,
        "small": 4294967295, "main": {"label": "m\u00e9"}, "parts": [{"label": "a\"\/\n"},
        {"label": "", "spare": true}], "named": {"k": {"label": "v"}, "": {"label": "\u0000"}}})",
       true},
      {"only the required member", R"({"count": 1})", true},
      {"a member past its type", R"({"count": 1, "small": 4294967296})", false},
      {"a key repeated in a listed record", R"({"count": 1, "parts": [{"label": "a",
        "label": "b"}]})",
       false},
      {"a key repeated in a map", R"({"count": 1, "named": {"k": {"label": "a"},
        "k": {"label": "b"}}})",
       false},
      {"an unknown key repeated", R"({"count": 1, "x": 1, "y": 2, "x": 1})", false},
      {"an unknown key repeated in a listed record",
       R"({"count": 1, "parts": [{"label": "a", "x": 1}, {"x": 1, "label": "b", "x": 2}]})", false},
      {"an unknown key spelt once plainly, once escaped", R"({"count": 1, "x": 1, "\u0078": 1})",
       false},
      {"many unknown keys", many_keys("k", 40, R"("k40": 0)"), true},
      {"many unknown keys, the repeat far in", many_keys("k", 40, R"("k3": 0)"), false},
      {"a repeat inside an unknown key's value",
       R"({"count": 1, "x": {"a": 1, "a": 2, "b": [{"c": 1, "c": 1}]}})", true},
      {"null for a text", R"({"count": 1, "parts": [{"label": null}]})", false},
      {"negative zero where a whole number goes", R"({"count": -0})", false},
      {"negative zero in a skipped array", R"({"count": 1, "x": [-0]})", false},
      {"fractions that start with -0", R"({"count": 1, "x": "a-0 b", "y": [-0.5, -0e1]})", true},
      {"a -0 in a key or a text, numbers elsewhere",
       R"({"count": 1, "x-0": "a-0 b \" -0 \\", "y": [10, -5]})", true},
      {"a negative zero after a text with -0 in it", R"({"count": 1, "x": "a-0 b", "y": -0})",
       false},
      {"a negative zero after an escaped quote", R"({"count": 1, "x": "\"", "y": -0})", false},
      {"-0 before a digit in a text", R"({"count": 1, "x": "mp-01"})", true},
      {"a fraction where nothing reads it", R"({"count": 1, "x": 0.5, "y": [1e3, -2.5E-3]})", true},
      {"a fraction where a whole number goes", R"({"count": 1.0})", false},
      {"an exponent where a whole number goes", R"({"count": 1e3})", false},
      {"past 64 bits", R"({"count": 1, "stamp": 18446744073709551616})", false},
      {"past 64 bits where nothing reads it", R"({"count": 1, "x": 18446744073709551616})", false},
      {"duplicate key", R"({"count": 1, "count": 2})", false},
      {"missing required key", R"({"small": 1})", false},
      {"missing required key in a list element", R"({"count": 1, "parts": [{"spare": true}]})",
       false},
      {"wrong type", R"({"count": "1"})", false},
      {"wrong type in an unknown key's place is no type at all", R"({"count": 1, "x": "1"})", true},
      {"depth past the limit", nested_under_unknown_key(json::kMaxDepth + 1), false},
      // A value nobody reads that nests deeper than half the limit is left to the exact reader,
      // which counts the depth.
      {"depth at the limit", nested_under_unknown_key(json::kMaxDepth), false},
      {"deep below an unknown key", nested_under_unknown_key(json::kMaxDepth / 2 + 1), true},
      {"too deep below an unknown key", nested_under_unknown_key(json::kMaxDepth / 2 + 2), false},
      {"depth at the limit, the innermost array not empty",
       R"({"count": 1, "x": )" + std::string(json::kMaxDepth - 1, '[') + "1" +
           std::string(json::kMaxDepth - 1, ']') + "}",
       false},
      {"byte order mark", "\xEF\xBB\xBF{\"count\": 1}", false},
      {"NUL after the value", std::string("{\"count\": 1}\0", 13), false},
      {"raw tab in a text", "{\"count\": 1, \"main\": {\"label\": \"a\tb\"}}", false},
      {"lone surrogate", R"({"count": 1, "main": {"label": "\ud800"}})", false},
      {"overlong UTF-8", "{\"count\": 1, \"main\": {\"label\": \"\xC0\xAF\"}}", false},
      {"text after the value", R"({"count": 1} 1)", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Sample for each case, so nothing from an earlier row carries into the comparison.
    Sample direct;
    const bool taken = json::direct::read(c.text, 0, direct);
    EXPECT_EQ(taken, c.direct);
    Sample exact;
    const Status read = json::read_exact(c.text, exact);
    // Whatever the direct reader left behind after declining is not compared; only a text it took
    // must match the exact read.
    if (taken) {
      ASSERT_TRUE(read) << read.error().to_string();
      EXPECT_EQ(direct, exact);
    }
    // Whichever reader takes it, read_as gives the exact reader's value or message.
    const auto either = json::read_as<Sample>(c.text);
    // Success must agree before values or messages are compared, so a mismatch stops here instead
    // of dereferencing an error.
    ASSERT_EQ(either.has_value(), read.has_value());
    if (either) {
      EXPECT_EQ(*either, exact);
    } else {
      EXPECT_EQ(either.error().to_string(), read.error().to_string());
    }
  }
}

TEST(JsonWriter, BothLayoutsAndWhatIsLeftOut) {
  // Compact writes no spaces. small appears as 7 though it is never set, because its row is not
  // omit_when_empty, while spare false and the empty main and named are left out.
  Sample sample;
  sample.count = 3;
  sample.stamp = ~json::UInt128{0};
  sample.parts = {{"a", true}, {"b", false}};
  EXPECT_EQ(json::write(sample, json::Layout::Compact),
            R"({"count":3,"stamp":340282366920938463463374607431768211455,"small":7,)"
            R"("parts":[{"label":"a","spare":true},{"label":"b"}]})");
  // Writing then reading back must give an equal Sample, the 128-bit stamp included.
  auto again = json::read_as<Sample>(json::write(sample, json::Layout::Compact));
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(*again, sample);

  sample.parts.clear();
  sample.main = Part{"m", false};
  // Indented puts each key on its own line with two spaces per level, and an empty list still
  // prints as [].
  EXPECT_EQ(json::write(sample, json::Layout::Indented), R"({
  "count": 3,
  "stamp": 340282366920938463463374607431768211455,
  "small": 7,
  "main": {
    "label": "m"
  },
  "parts": []
})");
}

TEST(JsonWriter, TextsAreEscapedAndAlwaysValidUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {std::string("\"\\\b\f\n\r\t\x01\x1f\x7f/", 11), R"("\"\\\b\f\n\r\t\u0001\u001f)"
                                                       "\x7f"
                                                       R"(/")"},
      {std::string("nul\0in", 6), R"("nul\u0000in")"},
      {"caf\xc3\xa9 \xf0\x9f\x8e\xae", "\"caf\xc3\xa9 \xf0\x9f\x8e\xae\""},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
      {"cut \xe2\x82", "\"cut \xef\xbf\xbd\""},
  };
  for (const auto& [text, expected] : cases) {
    json::Writer w(json::Layout::Compact);
    w.string(text);
    EXPECT_EQ(w.take(), expected);
  }
}

// A byte that needs an escape (or is not UTF-8) is found wherever it sits in a longer text: the
// writer looks at eight bytes at a time.
TEST(JsonWriter, EveryEscapeIsFoundAtEveryPosition) {
  // Seventeen bytes span two eight-byte blocks and one leftover byte, so each special byte is
  // tried at every slot of both blocks and in the tail.
  for (const char special : {'"', '\\', '\n', '\x01', '\x1f', '\x7f', '\xff'}) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string text(17, 'a');
      text[at] = special;
      SCOPED_TRACE(testing::Message()
                   << "byte " << int(static_cast<unsigned char>(special)) << " at " << at);
      json::Writer w(json::Layout::Compact);
      w.string(text);
      // nlohmann's dump, with ensure_ascii off and the replace error handler, serves as the
      // reference output.
      EXPECT_EQ(w.take(), nlohmann::json(text).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace));
    }
  }
}

}  // namespace
}  // namespace zenthor
