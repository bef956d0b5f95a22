/*
 * Checks what the download screen draws from a DownloadProgress: the overall bar with bytes, file
 * count, speed and time left, the failure count, the in-flight card and the Cancel action. Each
 * test starts a run through start_run, fills only the progress fields it cares about, then reads
 * the frame's text with screen_text and checks with in_order that the parts appear in sequence.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/download_blocks.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class DownloadScreen : public MainScreenFixture {
 protected:
  // Puts the app into the downloading phase with the sample manifest and returns the live progress
  // record, so field writes made after this call show up in the next drawn frame. `total` is the
  // bar's denominator and `count` is the N in "of N files".
  DownloadProgress& start_run(std::uint64_t total, std::uint64_t count) {
    DownloadProgress& progress = set_downloading(sample_manifest());
    progress.total_bytes = total;
    progress.file_count = count;
    return progress;
  }
};

TEST_F(DownloadScreen, ShowsTheStripTitleOverallBarStatsAndFilesInFlight) {
  DownloadProgress& progress = start_run(10'000'000, 4);
  progress.files_done = 1;
  progress.completed_bytes = 2'000'000;
  // Each in-flight entry holds done and total bytes for one file. Their done bytes add to
  // completed_bytes in the bar: 2 MB + 0.5 MB + 1.5 MB = 4.0 MB.
  progress.in_flight["usermaps/mp_a/mp_a.ff"] = {500'000, 3'000'000};
  progress.in_flight["mods/zenthor/b.iwd"] = {1'500'000, 5'000'000};
  const auto start = std::chrono::steady_clock::time_point(seconds(100));
  // Two rate samples 2 s apart with 4 MB between them give the 2 MB/s shown.
  progress.rate.add(start, 0);
  progress.rate.add(start + seconds(2), 4'000'000);
  const std::string text = screen_text();
  // 2 MB done plus 2 MB in flight of 10 MB at 2 MB/s: 3 seconds left.
  EXPECT_TRUE(in_order(
      text, {"[ Cancel ]", "Partial files resume next time.", "Downloading", "4.0 MB / 10.0 MB",
             "1 of 4 files", "\u00b7", "2.0 MB/s", "\u00b7", "about 3s left", "IN FLIGHT", "b.iwd",
             "1.5 MB / 5.0 MB", "mp_a.ff", "500 KB / 3.0 MB"}));
  // No failures were set, so the stats line carries no failure count.
  EXPECT_EQ(text.find("failed"), std::string::npos);
  EXPECT_EQ(text.find("mods/zenthor/b.iwd"), std::string::npos) << "labels are file names";
}

TEST_F(DownloadScreen, WithoutEnoughSamplesTheSpeedIsZeroAndThereIsNoEstimate) {
  DownloadProgress& progress = start_run(1'000, 1);
  const auto start = std::chrono::steady_clock::time_point(seconds(100));
  progress.rate.add(start, 0);
  progress.rate.add(start + milliseconds(100), 900);  // 0.1 s apart: too close to tell
  const std::string text = screen_text();
  // The 900 bytes exist only as a rate sample, not in completed_bytes, so the bar still reads 0 B.
  EXPECT_TRUE(in_order(text, {"0 B / 1 KB", "0 of 1 files", "0 B/s"}));
  EXPECT_EQ(text.find("left"), std::string::npos);
  EXPECT_EQ(text.find("IN FLIGHT"), std::string::npos) << "nothing in flight, no card";
}

TEST_F(DownloadScreen, FailedFilesAreCountedInTheStats) {
  DownloadProgress& progress = start_run(3'000, 3);
  progress.failures = {{"mods/zenthor/a.iwd", "mirror: 404"}, {"mods/zenthor/b.iwd", "x"}};
  EXPECT_TRUE(in_order(screen_text(), {"0 of 3 files", "0 B/s", "\u00b7", "2 failed"}));
}

// A run with no bytes and no files still draws the bar and the file count, both as zero.
TEST_F(DownloadScreen, AnEmptyRunShowsAnEmptyBar) {
  start_run(0, 0);
  EXPECT_TRUE(in_order(screen_text(), {"0 B / 0 B", "0 of 0 files"}));
}

// Draws only the in-flight card from a bare progress record. Entries come out in byte order of
// their full paths, so "mods/zenthor/B.iwd" precedes "mods/zenthor/b.iwd" (uppercase sorts first),
// and both precede "usermaps/...". A zero total still prints as 0 B / 0 B.
TEST_F(DownloadScreen, InFlightListsFilesInByteOrderOfTheirPathsWithEmptyTotals) {
  DownloadProgress progress;
  progress.in_flight["usermaps/mp_a/mp_a.ff"] = {0, 0};
  progress.in_flight["mods/zenthor/b.iwd"] = {10, 20};
  progress.in_flight["mods/zenthor/B.iwd"] = {1, 2};
  EXPECT_TRUE(in_order(
      draw([&] { draw_in_flight(progress); }),
      {"IN FLIGHT", "B.iwd", "1 B / 2 B", "b.iwd", "10 B / 20 B", "mp_a.ff", "0 B / 0 B"}));
}

// The Cancel button records exactly one CancelDownload action.
TEST_F(DownloadScreen, CancelRecordsItsAction) {
  start_run(1'000, 1);
  EXPECT_EQ(click_on("Cancel"), std::vector<UiAction>{UiAction{UiAction::CancelDownload{}}});
}

}  // namespace
}  // namespace zenthor::test
