/*
 * Tests RateWindow, which keeps timed byte counts, trims old ones, and derives a speed and an
 * estimate of the seconds left.
 */
#include "core/sync/rate_window.hpp"

#include <gtest/gtest.h>

namespace zenthor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RateWindow, KeepsAboutThreeSecondsButNeverFewerThanThreeSamples) {
  RateWindow window;
  const auto t0 = Clock::time_point(1h);
  window.add(t0, 0);
  window.add(t0 + 5s, 500);
  EXPECT_EQ(window.samples().size(), 2u) << "fewer than three samples are all kept";
  window.add(t0 + 10s, 1000);
  // The oldest sample, at t0, is dropped, leaving only two.
  EXPECT_EQ(window.samples().size(), 2u);
  EXPECT_EQ(window.samples().front().bytes, 500u);
  window.add(t0 + 10500ms, 1100);
  window.add(t0 + 11s, 1200);
  EXPECT_EQ(window.samples().size(), 3u);
  // The three kept samples run from 1000 bytes at 10 s to 1200 at 11 s: 200 bytes over one second.
  EXPECT_DOUBLE_EQ(window.speed(), 200.0);
  ASSERT_TRUE(window.seconds_left(2200, 1200).has_value());
  // (2200 − 1200) / 200 = 5 seconds.
  EXPECT_DOUBLE_EQ(*window.seconds_left(2200, 1200), 5.0);
  EXPECT_DOUBLE_EQ(*window.seconds_left(1000, 1200), 0.0);
}

TEST(RateWindow, NoSpeedFromTooShortASpanOrFallingCounts) {
  RateWindow window;
  EXPECT_EQ(window.speed(), 0.0);
  EXPECT_FALSE(window.seconds_left(100, 0).has_value());
  const auto t0 = Clock::time_point(1h);
  window.add(t0, 0);
  window.add(t0 + 199ms, 100000);
  // Span is only 199 ms, too short for a speed.
  EXPECT_EQ(window.speed(), 0.0);
  // Count falls back to zero, so no speed.
  window.add(t0 + 1s, 0);
  EXPECT_EQ(window.speed(), 0.0);
  EXPECT_FALSE(window.seconds_left(100, 0).has_value());
}

}  // namespace
}  // namespace zenthor
