#include "core/foundation/strict_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zenthor {
namespace {

TEST(StrictJson, AcceptsStandardJsonWithWhiteSpaceAround) {
  auto parsed = parse_strict_json(" \n{\"a\": [1, {\"b\": \"\\u00e9\"}], \"c\": null}\t\r\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["a"][1]["b"], "\u00e9");
}

TEST(StrictJson, RejectsWhatTheLibraryWouldLetThrough) {
  const char* cases[] = {
      R"({"a": 1, "a": 2})",         // duplicate key, last would win
      R"({"x": {"a": 1, "a": 1}})",  // duplicate key in a nested object
      "\xEF\xBB\xBF{}",              // byte order mark
      "{\"a\": \"\xC0\xAF\"}",       // overlong UTF-8
      "{} x",                        // text after the value
      "",                            // nothing at all
  };
  for (const char* text : cases) EXPECT_FALSE(parse_strict_json(text).has_value()) << text;
}

TEST(StrictJson, EqualKeysInDifferentObjectsAreFine) {
  auto parsed = parse_strict_json(R"({"a": {"a": 1}, "b": [{"a": 1}, {"a": 2}]})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["b"][1]["a"], 2);
}

}  // namespace
}  // namespace zenthor
