// The size of the pieces a range is asked for in: the smallest from a nearby mirror, long enough
// for the round trip to a distant one to cost little, within bounds.

#include "core/sync/range_piece.hpp"

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(PieceSize, FollowsTheRoundTripOfTheLastPiece) {
  struct Case {
    const char* what;
    std::uint64_t bytes;
    std::chrono::nanoseconds wait;
    std::chrono::nanoseconds body;
    std::uint64_t next;
  };
  const Case cases[] = {
      {"a nearby mirror, however fast", 1 << 20, microseconds(300), microseconds(500),
       kMinPieceBytes},
      // 8 MiB/s with 50 ms to the first byte: 16 waits' worth, 6.4 MiB.
      {"a distant capped mirror", 1 << 20, milliseconds(50), milliseconds(125),
       (8ull << 20) * 50 * kPieceWaits / 1000},
      {"a distant fast mirror", 1 << 20, milliseconds(100), milliseconds(1), kMaxPieceBytes},
      {"a distant slow mirror", 64 << 10, milliseconds(10), milliseconds(1000), kMinPieceBytes},
      {"a body faster than the clock", 1 << 20, milliseconds(5), std::chrono::nanoseconds(0),
       kMaxPieceBytes},
  };
  for (const Case& c : cases) {
    PieceSize size;
    EXPECT_EQ(size.next(), kMinPieceBytes) << c.what;
    size.measured(c.bytes, c.wait, c.body);
    EXPECT_NEAR(static_cast<double>(size.next()), static_cast<double>(c.next), 1.0) << c.what;
    // A piece that brought nothing tells nothing.
    const std::uint64_t before = size.next();
    size.measured(0, milliseconds(500), milliseconds(1));
    EXPECT_EQ(size.next(), before) << c.what;
  }
}

TEST(PieceSize, ShrinksBackWhenTheMirrorComesCloser) {
  PieceSize size;
  size.measured(1 << 20, milliseconds(100), milliseconds(1));
  ASSERT_EQ(size.next(), kMaxPieceBytes);
  size.measured(1 << 20, microseconds(200), milliseconds(1));
  EXPECT_EQ(size.next(), kMinPieceBytes);
}

}  // namespace
}  // namespace zenthor
