#include "core/foundation/error.hpp"

#include <gtest/gtest.h>

namespace zenthor {
namespace {

TEST(Error, ChainIsWrittenOutermostFirst) {
  Error error = Error("No such file or directory").context("read a.json").context("load settings");
  EXPECT_EQ(error.to_string(), "load settings: read a.json: No such file or directory");
  EXPECT_EQ(error.cause(), "No such file or directory");
}

TEST(Error, WithContextLeavesSuccessAlone) {
  Result<int> ok = 7;
  EXPECT_EQ(with_context(ok, "outer").value(), 7);
  Result<int> bad = fail("inner");
  EXPECT_EQ(with_context(bad, "outer").error().to_string(), "outer: inner");
}

// A cause quoting a raw byte from a file list (as a JSON parser's message does) reaches the log,
// stderr and the screen as valid UTF-8, the byte read as U+FFFD.
TEST(Error, InvalidBytesAreReplacedWhereverTheTextGoes) {
  Error error = Error("invalid string: ill-formed UTF-8 byte; last read: '\"mods/\xff'")
                    .context("mods/\xe6\x9d.iwd")
                    .context("read the file list");
  EXPECT_EQ(error.to_string(),
            "read the file list: mods/\ufffd.iwd: invalid string: ill-formed UTF-8 byte; last "
            "read: '\"mods/\ufffd'");
}

TEST(Error, SystemErrorKeepsItsCode) {
  Error error = Error::from_errno(ENOENT);
  ASSERT_TRUE(error.code().has_value());
  EXPECT_EQ(*error.code(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace zenthor
