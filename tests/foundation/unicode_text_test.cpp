#include "core/foundation/unicode_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

TEST(UnicodeText, TrimsEveryWhiteSpaceCharacterAndNothingElse) {
  // Each of Unicode's white space characters, alone and around a word.
  const char* spaces[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                          "\u0085", "\u00a0", "\u1680", "\u2000", "\u2005", "\u200a",
                          "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (const char* space : spaces) {
    const std::string s = space;
    EXPECT_EQ(trim_white_space(s + "word" + s + s), "word") << "U+" << s;
    EXPECT_EQ(trim_white_space(s), "");
  }
  // Look-alikes that are not white space stay.
  const char* kept[] = {"\u200b", "\u180e", "\ufeff", "\u00ad"};
  for (const char* other : kept) {
    const std::string s = other;
    EXPECT_EQ(trim_white_space(s + "w" + s), s + "w" + s);
  }
  EXPECT_EQ(trim_white_space("  a b  "), "a b");
  EXPECT_EQ(trim_white_space("é\u00a0"), "é");
  EXPECT_EQ(trim_white_space("\xff "), "\xff") << "a broken byte is never trimmed";
  EXPECT_EQ(trim_white_space(" \xe2\x80"), "\xe2\x80");
}

TEST(UnicodeText, SplitsAtRunsOfWhiteSpace) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(split_white_space("  +set   r_fullscreen 0  "), (Words{"+set", "r_fullscreen", "0"}));
  EXPECT_EQ(split_white_space("a\u3000b\u00a0\tc"), (Words{"a", "b", "c"}));
  EXPECT_EQ(split_white_space("\"quoted phrase\""), (Words{"\"quoted", "phrase\""}));
  EXPECT_EQ(split_white_space(" \n "), Words{});
  EXPECT_EQ(split_white_space(""), Words{});
  EXPECT_EQ(split_white_space("é ü"), (Words{"é", "ü"}));
}

TEST(UnicodeText, RecognisesWellFormedUtf8) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain é ☃ 𝄞"));
  const char* broken[] = {"\xff",         "\xc3",         "\xc0\xaf",
                          "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "\x80",         "a\xe2\x82"};
  for (const char* text : broken) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(UnicodeText, EscapesEveryControlCharacterAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"plain text, ümlauts & 東京", "plain text, ümlauts & 東京"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"line\nbreak\r\ttab", "line\\x0abreak\\x0d\\x09tab"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\u007f"},
      {"\xc2\x80\xc2\x9b"
       "1m\xc2\x9f\xc2\xa0",
       "\\u0080\\u009b1m\\u009f\xc2\xa0"},
      // Invalid bytes read as U+FFFD here as on the screen.
      {"raw \x9b byte, cut \xe6\x9d", "raw \ufffd byte, cut \ufffd"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_control_characters(c.text), c.shown) << c.shown;
  }
}

// Each maximal ill-formed run becomes one U+FFFD, so a broken name stays as readable as it can
// and the result is always valid.
TEST(UnicodeText, ReplacesInvalidBytesWithTheReplacementCharacter) {
  struct Case {
    std::string text;
    std::string replaced;
  };
  const std::vector<Case> cases = {
      {"plain é ☃ 𝄞", "plain é ☃ 𝄞"},
      {"Ива\xff", "Ива\ufffd"},
      {"\xc3", "\ufffd"},
      {"a\xe2\x82"
       "b",
       "a\ufffdb"},                                      // a cut three-byte character is one
      {"\xf0\x9d\x84", "\ufffd"},                        // so is a cut four-byte one
      {"\xc0\xaf", "\ufffd\ufffd"},                      // overlong: the lead byte can lead nowhere
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},            // a surrogate
      {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
      {"\x80\x80x", "\ufffd\ufffdx"},
      {"keep\x1b", "keep\x1b"},  // control characters are left to escape_control_characters
  };
  for (const Case& c : cases) {
    const std::string replaced = replace_invalid_utf8(c.text);
    EXPECT_EQ(replaced, c.replaced) << c.replaced;
    EXPECT_TRUE(is_valid_utf8(replaced));
  }
}

}  // namespace
}  // namespace zenthor
