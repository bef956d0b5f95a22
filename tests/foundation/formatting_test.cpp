/*
 * Table-driven checks of the size, duration and count formatters, each case pairing an input with
 * the exact text expected for it.
 */
#include "core/foundation/formatting.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};

TEST(FormatSize, WritesDecimalUnitsRoundedToNearest) {
  // The unit follows the raw byte count, not the rounded one, so 999'500 rounds to 1000 KB instead
  // of becoming MB. MB keeps one decimal, GB two, and GB stays the top unit even at the uint64
  // maximum.
  const SizeCase cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1'000, "1 KB"},
      {1'499, "1 KB"},
      {1'500, "2 KB"},
      {999'499, "999 KB"},
      {999'500, "1000 KB"},
      {1'000'000, "1.0 MB"},
      {1'500'000, "1.5 MB"},
      {2'500'000, "2.5 MB"},
      {1'049'999, "1.0 MB"},
      {1'050'000, "1.1 MB"},
      {999'949'999, "999.9 MB"},
      {1'000'000'000, "1.00 GB"},
      {1'234'567'890, "1.23 GB"},
      {1'235'000'000, "1.24 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073.71 GB"},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
  }
}

struct DurationCase {
  double seconds;
  const char* text;
};

TEST(FormatDuration, RoundsHalvesAwayFromZeroAndDropsSecondsPastAnHour) {
  // Seconds are rounded before the form is chosen, so 59.5 becomes 60 and prints 1m 00s. Negative
  // and NaN input print 0s, and infinity prints a finite hour count.
  const DurationCase cases[] = {
      {0.0, "0s"},
      {0.49, "0s"},
      {0.5, "1s"},
      {59.4, "59s"},
      {59.5, "1m 00s"},
      {65.0, "1m 05s"},
      {3599.4, "59m 59s"},
      {3599.5, "1h 00m"},
      {3725.0, "1h 02m"},
      {86'400.0 * 2 + 61, "48h 01m"},
      {-5.0, "0s"},
      {std::nan(""), "0s"},
      {std::numeric_limits<double>::infinity(), "277777777h 46m"},
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
  }
}

TEST(CountText, UsesTheSingularOnlyForOne) {
  EXPECT_EQ(count_text(0, "file"), "0 files");
  EXPECT_EQ(count_text(1, "file"), "1 file");
  EXPECT_EQ(count_text(12, "file"), "12 files");
}

}  // namespace
}  // namespace zenthor
