/*
 * Checks two helpers for reporting a download. total_size adds up the listed file sizes and holds
 * at the largest 64-bit value instead of wrapping. download_summary turns a run's counts, cancel
 * flag and failures into one line.
 */
#include "core/workflow/download_tally.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/formatting.hpp"

namespace zenthor::test {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

TEST(TotalSize, NeverWrapsButStopsAtTheLargestSize) {
  // Each entry is 2^63 bytes, so two of them would wrap to 0 under plain addition.
  const FileEntry half{"a", std::uint64_t{1} << 63, std::string(64, 'a'), false};
  EXPECT_EQ(total_size({half, half}), kLargest);
  EXPECT_EQ(total_size({half, half, half}), kLargest);
  EXPECT_EQ(total_size({FileEntry{"a", 3, "", false}, FileEntry{"b", 4, "", false}}), 7u);
  // A sum that wrapped to 0 would be shown as "0 B".
  EXPECT_NE(format_size(total_size({half, half})), "0 B");
}

TEST(DownloadSummary, SaysWhatTheRunDid) {
  const std::vector<FailedFile> failures = {{"mods/zenthor/a.iwd", "mirror: 404"},
                                            {"mods/zenthor/b.iwd", "x"}};
  EXPECT_EQ(download_summary({3, 0, false}, {}), "3 files updated");
  // With 1 updated and 2 failed, the total is 3, and only the first failure is named along with
  // its reason.
  EXPECT_EQ(download_summary({1, 2, false}, failures),
            "2 of 3 files failed. First: mods/zenthor/a.iwd (mirror: 404)");
  // When the cancel flag is set, the cancel line is returned even though failures are passed in.
  EXPECT_EQ(download_summary({1, 2, true}, failures),
            "Download cancelled. Partial files resume next time.");
}

}  // namespace
}  // namespace zenthor::test
