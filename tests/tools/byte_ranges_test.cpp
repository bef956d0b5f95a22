/*
 * Table-driven checks of parse_byte_ranges, which turns a Range header and a file size into one of
 * three answers: Partial with a single inclusive first..last span, Unsatisfiable when nothing can
 * be sent, or Whole when the entire file is served. Each case gives a header, a size and the
 * expected kind. The span is compared only when the expected kind is Partial.
 */
#include "tools/serve/byte_ranges.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor::cli {
namespace {

using Kind = ByteRangeAnswer::Kind;

// first and last default to zero and are read only for Partial cases.
struct RangeCase {
  std::string header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Repeats spec count times after "bytes=", separated by commas; many(3, "0-9") gives
// "bytes=0-9,0-9,0-9".
std::string many(int count, const std::string& spec) {
  std::string header = "bytes=" + spec;
  for (int i = 1; i < count; ++i) header += "," + spec;
  return header;
}

// A suffix counts from the end: bytes=-10 of 1000 bytes is 990..999, and a longer suffix, -5000,
// covers 0..999. The limit on parts falls between 16 and 17: sixteen copies of 0-9 merge into one
// span, while seventeen give the whole file.
TEST(ParseByteRanges, AnswersAsHttpSays) {
  const std::vector<RangeCase> cases = {
      {"bytes=0-99", 1000, Kind::Partial, 0, 99},
      {"bytes=990-", 1000, Kind::Partial, 990, 999},
      {"bytes=-10", 1000, Kind::Partial, 990, 999},
      {"bytes=-5000", 1000, Kind::Partial, 0, 999},
      {"Bytes = 5-5", 1000, Kind::Partial, 5, 5},
      // An end past the file is clamped, never echoed.
      {"bytes=900-5000", 1000, Kind::Partial, 900, 999},
      {"bytes=0-99999999999999999999999", 1000, Kind::Partial, 0, 999},
      // Nothing to send: 416.
      {"bytes=-0", 1000, Kind::Unsatisfiable},
      {"bytes=1000-", 1000, Kind::Unsatisfiable},
      {"bytes=1000-2000, 3000-", 1000, Kind::Unsatisfiable},
      {"bytes=99999999999999999999999-", 1000, Kind::Unsatisfiable},
      {"bytes=0-", 0, Kind::Unsatisfiable},
      {"bytes=0-,0-", 0, Kind::Unsatisfiable},
      {"bytes=-1", 0, Kind::Unsatisfiable},
      // Unsatisfiable parts of a set are dropped; overlapping and adjacent ones merged.
      {"bytes=5000-, 10-19", 1000, Kind::Partial, 10, 19},
      {"bytes=0-9,5-19,20-29", 1000, Kind::Partial, 0, 29},
      {"bytes=0-,0-", 1000, Kind::Partial, 0, 999},
      {"bytes=0-9,,", 1000, Kind::Partial, 0, 9},
      // Two ranges apart, or more than the limit: the whole file.
      {"bytes=0-9,20-29", 1000, Kind::Whole},
      {many(16, "0-9"), 1000, Kind::Partial, 0, 9},
      {many(17, "0-9"), 1000, Kind::Whole},
      {many(701, "0-3999"), 4000, Kind::Whole},
      // Not a valid byte range set: ignored.
      {"bytes=9-0", 1000, Kind::Whole},
      {"bytes=a-b", 1000, Kind::Whole},
      {"bytes=-", 1000, Kind::Whole},
      {"bytes=1", 1000, Kind::Whole},
      {"bytes=", 1000, Kind::Whole},
      {"bytes=+1-2", 1000, Kind::Whole},
      {"items=0-9", 1000, Kind::Whole},
      {"0-9", 1000, Kind::Whole},
  };
  for (const RangeCase& c : cases) {
    // Headers built by many() run to thousands of characters, so the trace keeps only their first
    // 40.
    SCOPED_TRACE(c.header.substr(0, 40) + " of " + std::to_string(c.size));
    const ByteRangeAnswer answer = parse_byte_ranges(c.header, c.size);
    EXPECT_EQ(answer.kind, c.kind);
    if (c.kind == Kind::Partial) {
      EXPECT_EQ(answer.first, c.first);
      EXPECT_EQ(answer.last, c.last);
    }
  }
}

}  // namespace
}  // namespace zenthor::cli
