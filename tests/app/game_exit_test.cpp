/*
 * Checks that exit_status_text prints codes below 0x80000000 in decimal and codes with the top bit
 * set in hex, 0x80000000 included.
 */
#include "app/core/game_exit.hpp"

#include <gtest/gtest.h>

namespace zenthor {
namespace {

TEST(ExitStatusText, DecimalUnlessTheTopBitIsSet) {
  EXPECT_EQ(exit_status_text(0), "exit code: 0");
  EXPECT_EQ(exit_status_text(255), "exit code: 255");
  EXPECT_EQ(exit_status_text(0x7fffffffu), "exit code: 2147483647");
  EXPECT_EQ(exit_status_text(0xc0000005u), "exit code: 0xc0000005");
  EXPECT_EQ(exit_status_text(0x80000000u), "exit code: 0x80000000");
}

}  // namespace
}  // namespace zenthor
