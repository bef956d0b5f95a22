// Files in flight taken over by workers that have no whole file left: the ranges go into the one
// partial file at their offsets, the owner sends the file's events, and a mirror that answers a
// range with the whole file, or bytes that fail the digest, end as they always did.

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/folder_handle.hpp"
#include "core/sync/download_run.hpp"
#include "core/sync/range_piece.hpp"
#include "core/sync/range_record.hpp"
#include "tests/support/full_regex.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::SizeIs;

const std::string kSplitPath = "mods/zenthor/zz_big.iwd";

class DownloadSplit : public test::DownloadFixture {
 protected:
  std::vector<DownloadEvent> run(const FileEntry& job, std::size_t workers) {
    start({job}, workers);
    return wait_for_finish();
  }

  std::vector<std::string> ranges_asked() const {
    std::vector<std::string> ranges;
    for (const auto& request : server.requests_for(kSplitPath))
      ranges.push_back(request.range.value_or(""));
    return ranges;
  }

  // Slow enough that the file is still in flight when the other workers look for work.
  const std::string big = test::file_content(8 << 20, 5);
  test::MirrorFile dribbled(std::string content,
                            test::MirrorBehaviour behaviour = test::MirrorBehaviour::Normal) const {
    return test::MirrorFile{.content = std::move(content),
                            .behaviour = behaviour,
                            .chunk = 64 * 1024,
                            .pause = std::chrono::milliseconds(5)};
  }
};

TEST_F(DownloadSplit, IdleWorkersFetchRangesOfTheFileInFlightAndTheOwnerReportsIt) {
  server.put(kSplitPath, dribbled(big));
  FileEntry job = test::entry_for(kSplitPath, big);

  auto events = run(job, 4);

  // The owner's first request a bounded piece from 0, then the ranges in pieces: bounded ones,
  // and open ones only where a piece reaches the end of the file, so that a longer file shows.
  // Every byte is asked for once: no request was ended early by a cut, which would have closed
  // its connection and thrown away what the mirror had sent on it.
  auto ranges = ranges_asked();
  ASSERT_GE(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], "bytes=0-" + std::to_string(kMinPieceBytes - 1));
  std::size_t bounded = 0;
  std::uint64_t asked = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (std::sscanf(ranges[i].c_str(), "bytes=%" SCNu64 "-%" SCNu64, &first, &last) == 2) {
      ++bounded;
      EXPECT_LT(last, big.size() - 1) << ranges[i];
      EXPECT_LE(last - first + 1, kMaxPieceBytes) << ranges[i];
      asked += last - first + 1;
    } else {
      ASSERT_THAT(ranges[i], test::MatchesFully("bytes=[0-9]+-"));
      asked += big.size() - std::stoull(ranges[i].substr(6));
    }
  }
  EXPECT_EQ(asked, big.size()) << ::testing::PrintToString(ranges);
  EXPECT_GE(bounded, 2u) << ::testing::PrintToString(ranges);
  EXPECT_GE(server.max_concurrent(), 2u);

  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kSplitPath, big.size(), 0}));
  auto progress = only<DownloadEvent::Progress>(events);
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_LE(progress[i - 1].bytes, progress[i].bytes);
  EXPECT_EQ(progress.back().bytes, big.size());
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{kSplitPath, job.sha256}));
  EXPECT_EQ(test::read_file_text(destination(kSplitPath)), big);
  EXPECT_FALSE(fs::exists(partial(kSplitPath)));
  EXPECT_FALSE(fs::exists(destination(kSplitPath + ".part.ranges")));
}

// The owner's first request asks for a range: a mirror that answers it with the whole file sends
// every byte on that one connection, and no helper asks it for a range it would answer the same
// way.
TEST_F(DownloadSplit, AMirrorThatAnswersARangeWithTheWholeFileSendsItOnce) {
  server.put(kSplitPath, dribbled(big, test::MirrorBehaviour::IgnoreRange));
  FileEntry job = test::entry_for(kSplitPath, big);

  auto events = run(job, 3);

  EXPECT_THAT(ranges_asked(), ElementsAre("bytes=0-" + std::to_string(kMinPieceBytes - 1)));
  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kSplitPath, big.size(), 0}));
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{kSplitPath, job.sha256}));
  EXPECT_EQ(test::read_file_text(destination(kSplitPath)), big);
}

TEST_F(DownloadSplit, ASplitFileLongerThanListedFailsAsAWholeOneDoes) {
  server.put(kSplitPath, dribbled(big + "one more block"));
  FileEntry job = test::entry_for(kSplitPath, big);

  auto events = run(job, 4);

  ASSERT_GE(ranges_asked().size(), 2u) << "no helper asked for a range";
  auto failed = only<DownloadEvent::FileFailed>(events);
  ASSERT_THAT(failed, SizeIs(1));
  EXPECT_THAT(failed[0].message,
              ::testing::HasSubstr(kSplitPath + " is larger than the file list says"));
  EXPECT_FALSE(fs::exists(destination(kSplitPath)));
}

TEST_F(DownloadSplit, ASplitFileThatFailsItsDigestIsFetchedOnceMoreFromByteZero) {
  std::string other = big;
  other[other.size() - 10] ^= 1;
  // The owner's answer waits after its first block until the helper has cut the file: the range
  // record shows the cut. A dribbled answer left that to the machine's pace, and a slow one let
  // the owner run past the cut point before the helper's answer came.
  server.put(kSplitPath, test::MirrorFile{.content = other,
                                          .behaviour = test::MirrorBehaviour::HoldMidBody,
                                          .limit = 64 * 1024});
  FileEntry job = test::entry_for(kSplitPath, big);

  start({job}, 2);
  EXPECT_TRUE(
      test::eventually([&] { return fs::exists(destination(kSplitPath + ".part.ranges")); }));
  server.release_answers();
  auto events = wait_for_finish();

  auto failed = only<DownloadEvent::FileFailed>(events);
  ASSERT_THAT(failed, SizeIs(1));
  EXPECT_THAT(failed[0].message, ::testing::HasSubstr("does not match the file list"));
  // The split attempt, then the whole file once more from byte 0 (split again), then no more. A
  // start from byte 0 is a plain request, or a range from 0 when the retry goes by ranges.
  auto ranges = ranges_asked();
  const auto from_byte_zero = std::count_if(ranges.begin(), ranges.end(), [](const auto& range) {
    return range.empty() || range.starts_with("bytes=0-");
  });
  EXPECT_EQ(from_byte_zero, 2) << ::testing::PrintToString(ranges);
  EXPECT_FALSE(fs::exists(partial(kSplitPath)));
  EXPECT_FALSE(fs::exists(destination(kSplitPath + ".part.ranges")));
}

// A record that does not describe the file (a killed write, another version of the launcher) is
// no reason to trust the partial file: it is fetched from byte 0.
TEST_F(DownloadSplit, ARecordThatDoesNotFitTheFileRestartsIt) {
  const std::string small = test::file_content(300 * 1024, 9);
  FileEntry job = test::entry_for(kSplitPath, small);
  fs::create_directories(destination(kSplitPath).parent_path());
  struct Case {
    const char* record;
  };
  for (const Case& bad : {Case{"zenthor-ranges 1\n0 100 100\n"},  // ends before the file does
                          Case{"zenthor-ranges 1\n0 200000 300000\n200000 307200 0\n"},
                          Case{"zenthor-ranges 1\n100 307200 5\n"},  // does not start at 0
                          Case{"ranges\n"}}) {
    SCOPED_TRACE(bad.record);
    test::write_file(partial(kSplitPath), std::string(200000, 'x'));
    test::write_file(destination(kSplitPath + ".part.ranges"), bad.record);
    fs::remove(destination(kSplitPath));
    server.put(kSplitPath, small);
    HttpClient client(http);
    auto digest = download_one(context_for({server.base_url()}), client, job);
    ASSERT_TRUE(digest) << digest.error().to_string();
    EXPECT_EQ(test::read_file_text(destination(kSplitPath)), small);
    EXPECT_EQ(server.requests_for(kSplitPath).back().range, std::nullopt);
    EXPECT_FALSE(fs::exists(destination(kSplitPath + ".part.ranges")));
  }
}

TEST(RangeRecord, WrittenRecordsReadBackAndOnlyFittingOnesAreAccepted) {
  test::TempProfile profile;
  auto folder = platform::FolderHandle::open(profile.root());
  ASSERT_TRUE(folder);
  std::vector<ByteRange> ranges{{0, 4096, 4096}, {4096, 10000, 17}, {10000, 20000, 0}};
  ASSERT_TRUE(write_range_record(*folder, "a.iwd.part", ranges));
  auto read = read_range_record(*folder, "a.iwd.part", 20000);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, ranges);
  EXPECT_FALSE(read_range_record(*folder, "a.iwd.part", 30000));  // another size
  EXPECT_FALSE(fs::exists(profile.root() / "a.iwd.part.ranges.new"));

  remove_range_record(*folder, "a.iwd.part");
  auto gone = read_range_record(*folder, "a.iwd.part", 20000);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

}  // namespace
}  // namespace zenthor
