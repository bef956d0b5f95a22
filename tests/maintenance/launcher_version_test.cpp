/*
 * Tests read_version, which takes up to three numbers from the leading digits of dot-separated
 * pieces, after spaces and leading v's are dropped. Missing, non-numeric or overflowing pieces
 * read 0. It also tests is_newer, which offers a candidate only when it is greater than the
 * running version.
 */
#include "core/maintenance/launcher_version.hpp"

#include <gtest/gtest.h>

namespace zenthor {
namespace {

struct ReadCase {
  const char* text;
  VersionNumber expected;
};

TEST(LauncherVersion, ReadsThreePiecesOfLeadingDigits) {
  const ReadCase cases[] = {
      {"0.3.6", {0, 3, 6}},
      {"v0.3.10", {0, 3, 10}},
      {"  vv1.2.3 \t", {1, 2, 3}},
      {"0.4-beta", {0, 4, 0}},
      {"0.3.6.1", {0, 3, 6}},
      {"2", {2, 0, 0}},
      {"", {0, 0, 0}},
      {"x.y.z", {0, 0, 0}},
      {"1.99999999999999999999999.3", {1, 0, 3}},  // overflow reads 0
      {"1.2rc.7b", {1, 2, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_version(c.text), c.expected) << c.text;
}

TEST(LauncherVersion, OffersOnlyGreaterVersionsThanTheRunningOne) {
  const std::pair<const char*, bool> cases[] = {
      {"0.3.6", false}, {"0.3.5", false}, {"0.3.6.1", false}, {"v0.3.6", false},
      {"0.3.7", true},  {"v0.4", true},   {"1.0.0", true},    {"0.3.10", true},
  };
  for (const auto& [candidate, newer] : cases) {
    EXPECT_EQ(is_newer(candidate, "0.3.6"), newer) << candidate;
  }
}

}  // namespace
}  // namespace zenthor
