// A running check says how far its hashing is: over its channel while it reads the files the
// hash cache cannot vouch for, paced, and never about the ones it can.

#include "core/workflow/check_progress.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/channel.hpp"
#include "core/foundation/formatting.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/file_hash.hpp"
#include "core/workflow/check.hpp"
#include "tests/support/channel_wait.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

// Collects what one run sent: the progress reports in arrival order, and the first message that is
// not a progress report; the result stays empty if no such message was seen.
struct Heard {
  std::vector<CheckProgress> progress;
  std::optional<CheckMessage> result;
};

class CheckProgressReports : public ::testing::Test {
 protected:
  // Each test gets its own temporary profile, so the game folder created here starts empty and the
  // list has no files until add is called.
  CheckProgressReports() {
    manifest_.format = 1;
    manifest_.name = "Progress";
    manifest_.fs_game = "mods/zenthor";
    manifest_.server = "127.0.0.1:28960";
    // A mirror that is no local server folder, so the list is never rebuilt.
    manifest_.mirrors = {"http://127.0.0.1:1/files"};
    manifest_.built_at = "2026-12-01T10:20:30Z";
    fs::create_directories(game());
  }

  fs::path game() const { return profile_.root() / "game"; }
  fs::path list() const { return profile_.root() / "manifest.json"; }

  // Writes the file into the game folder and lists it with `listed_content`'s digest.
  void add(const std::string& path, const std::string& content, const std::string& listed_content) {
    // The file is written with listed_content first only so its digest can be taken, then
    // overwritten with content. When the two differ, the list holds the right size but a digest
    // the file does not match, as with changed.ff below.
    write_file(game() / path, listed_content);
    const std::string digest = file_sha256(game() / path).value();
    write_file(game() / path, content);
    manifest_.files.push_back(FileEntry{path, content.size(), digest, false});
  }
  void add(const std::string& path, const std::string& content) { add(path, content, content); }

  // Runs the check job and collects everything it sends until its result.
  Heard run(HashCache cache) {
    // The list is written from manifest_ only here, so every add must come before run.
    write_file(list(), manifest_.to_json_indented());
    auto [sender, receiver] = make_channel<CheckMessage>();
    start_check_job(CheckJob{list_source(list().string()), game(), std::move(cache)},
                    std::move(sender));
    std::vector<CheckMessage> before;
    Heard heard;
    // The wait ends at the first message that is not a CheckProgress, and everything received
    // before it is gathered into before, each then taken as a progress report.
    heard.result = test::wait_for_message(
        receiver,
        [](const CheckMessage& message) { return !std::holds_alternative<CheckProgress>(message); },
        &before);
    for (auto& message : before) heard.progress.push_back(std::get<CheckProgress>(message));
    return heard;
  }

  TempProfile profile_;
  Manifest manifest_;
};

TEST_F(CheckProgressReports, CountOnlyTheFilesThatAreReadAndRiseToTheirTotals) {
  // That is 3 * 1048576 + 17 = 3145745 bytes.
  const std::string big(3 * 1024 * 1024 + 17, 'b');  // several read blocks
  add("mods/zenthor/warm_one.iwd", std::string(1000, 'w'));
  add("mods/zenthor/big.iwd", big);
  add("mods/zenthor/warm_two.ff", std::string(2000, 'x'));
  add("mods/zenthor/changed.ff", std::string(500, 'c'), std::string(500, 'C'));

  // The cache already vouches for the two warm files.
  HashCache cache;
  // Hashing through the cache ahead of the run records these two files, so the job can take their
  // digests from it instead of reading them.
  ASSERT_TRUE(cache.sha256_of("mods/zenthor/warm_one.iwd", game() / "mods/zenthor/warm_one.iwd"));
  ASSERT_TRUE(cache.sha256_of("mods/zenthor/warm_two.ff", game() / "mods/zenthor/warm_two.ff"));

  const Heard heard = run(std::move(cache));
  ASSERT_TRUE(heard.result.has_value()) << "the check never answered";
  const auto* outcome = std::get_if<CheckOutcome>(&*heard.result);
  ASSERT_NE(outcome, nullptr) << std::get<CheckFailure>(*heard.result).message;
  // Three files are up to date: the two warm files and big.iwd, whose content matches its listed
  // digest. Only changed.ff differs.
  EXPECT_EQ(outcome->plan.up_to_date, 3u);
  ASSERT_EQ(outcome->plan.to_download.size(), 1u);
  EXPECT_EQ(outcome->plan.to_download[0].path, "mods/zenthor/changed.ff");

  // 3145745 + 500 = 3146245 bytes; the 3000 bytes of the warm files are left out of the total.
  const std::uint64_t read_bytes = big.size() + 500;
  ASSERT_FALSE(heard.progress.empty());
  // The fields run files done, files total, bytes done and bytes total, so the first report reads
  // 0 of 2 files and 0 of 3146245 bytes.
  EXPECT_EQ(heard.progress.front(), (CheckProgress{0, 2, 0, read_bytes})) << "the first report";
  EXPECT_EQ(heard.progress.back(), (CheckProgress{2, 2, read_bytes, read_bytes}))
      << "the last report";
  // Totals stay fixed across reports, while the done counts never fall and bytes done never passes
  // its total.
  for (std::size_t i = 1; i < heard.progress.size(); ++i) {
    const CheckProgress& before = heard.progress[i - 1];
    const CheckProgress& now = heard.progress[i];
    EXPECT_EQ(now.files_total, 2u);
    EXPECT_EQ(now.bytes_total, read_bytes);
    EXPECT_GE(now.files_done, before.files_done) << "report " << i;
    EXPECT_GE(now.bytes_done, before.bytes_done) << "report " << i;
    EXPECT_LE(now.bytes_done, now.bytes_total) << "report " << i;
  }
}

// With the only file vouched for by the cache, there are zero files to read, and not even an
// opening 0 of 0 report is sent.
TEST_F(CheckProgressReports, AWarmCacheReadsNothingAndReportsNothing) {
  add("mods/zenthor/mod.ff", std::string(4000, 'm'));
  HashCache cache;
  ASSERT_TRUE(cache.sha256_of("mods/zenthor/mod.ff", game() / "mods/zenthor/mod.ff"));

  const Heard heard = run(std::move(cache));
  ASSERT_TRUE(heard.result.has_value());
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(*heard.result));
  EXPECT_EQ(std::get<CheckOutcome>(*heard.result).plan.up_to_date, 1u);
  EXPECT_TRUE(heard.progress.empty());
}

TEST(ProgressPacer, LetsTheFirstAndTheLastThroughAndAtMostOneEveryInterval) {
  using std::chrono::milliseconds;
  const CheckProgress running{1, 3, 10, 30};
  const CheckProgress last{3, 3, 30, 30};
  struct Step {
    milliseconds at;
    CheckProgress progress;
    bool due;
  };
  // Tracing this: 0 ms passes as the first report; 40 and 99 fall within 100 ms of it; 100 passes,
  // so a report exactly one interval later counts; 150 is only 50 ms after that; 151 passes
  // because it is the final 3 of 3.
  const std::vector<Step> steps = {
      {milliseconds(0), running, true},    // the first report
      {milliseconds(40), running, false},  // too soon
      {milliseconds(99), running, false},
      {milliseconds(100), running, true},  // one interval after the last one let through
      {milliseconds(150), running, false},
      {milliseconds(151), last, true},  // the end is never held back
  };
  ProgressPacer pacer;
  // This is a fixed point one hour after the clock's epoch, and each step's offset is added to it.
  const ProgressPacer::Clock::time_point start{std::chrono::hours(1)};
  for (const Step& step : steps) {
    EXPECT_EQ(pacer.due(step.progress, start + step.at), step.due) << step.at.count() << " ms";
  }
}

TEST(CheckProgressText, NamesFilesAndBytesDoneOutOfThoseToRead) {
  // The text joins the file counts and the formatted byte counts with a middle dot, U+00B7.
  EXPECT_EQ(check_progress_text({2, 7, 3 * 1024 * 1024, 9 * 1024 * 1024}),
            "2 of 7 files \u00b7 " + format_size(3 * 1024 * 1024) + " of " +
                format_size(9 * 1024 * 1024));
}

}  // namespace
}  // namespace zenthor::test
