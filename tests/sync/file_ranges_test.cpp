// The ranges of a file in flight as a plain value: where a range may be cut and where not, what
// a cut means once the range has grown past it, when the file counts as complete, a range given
// back, and which records describe the file at all.

#include "core/sync/file_ranges.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zenthor {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

constexpr std::uint64_t kMiB = 1 << 20;
static_assert(kMinRangeBytes == kMiB, "the cases below are written in whole MiB");

// One held range of `size` bytes from 0 with `done` of them written: the file as its owner's
// first request fetches it.
FileRanges owned(std::uint64_t size, std::uint64_t done = 0) {
  FileRanges ranges = FileRanges::contiguous(size, 0);
  if (done > 0) ranges.wrote(ranges.last(), done);
  return ranges;
}

TEST(FileRanges, CutsOnlyWhereBothHalvesHoldTheMinimum) {
  struct Case {
    const char* what;
    std::uint64_t size;
    std::uint64_t done;
    std::optional<std::uint64_t> cut;  // cut_point(), none: not worth cutting
  };
  const Case cases[] = {
      {"one byte short of two minimum halves", 2 * kMiB - 1, 0, std::nullopt},
      {"exactly two minimum halves", 2 * kMiB, 0, kMiB},
      {"halfway through what is missing, not through the range", 10 * kMiB, 4 * kMiB, 7 * kMiB},
      {"too little missing once most is written", 10 * kMiB, 8 * kMiB + 1, std::nullopt},
      {"an odd number missing: the second half is the larger", 2 * kMiB + 1, 0, kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileRanges ranges = owned(c.size, c.done);
    EXPECT_EQ(ranges.cut_point(), c.cut);
    if (!c.cut) continue;
    auto second = ranges.cut_at(*c.cut);
    ASSERT_TRUE(second);
    EXPECT_TRUE(ranges.split());
    // The first half ends at the cut, the second runs to the end, nothing written in it.
    EXPECT_EQ(ranges.place(ranges.last(), 0).offset, *c.cut);
    EXPECT_EQ(ranges.place(0, c.size).length, *c.cut - c.done);
    EXPECT_EQ(ranges.place(*second, c.size).length, c.size - *c.cut);
  }
}

TEST(FileRanges, CutAtRefusesAPointTooNearEitherEnd) {
  FileRanges ranges = owned(10 * kMiB, 2 * kMiB);
  EXPECT_EQ(ranges.cut_at(3 * kMiB - 1), std::nullopt);  // first half under the minimum
  EXPECT_EQ(ranges.cut_at(9 * kMiB + 1), std::nullopt);  // second half under the minimum
  EXPECT_EQ(ranges.cut_at(11 * kMiB), std::nullopt);     // past the file
  EXPECT_FALSE(ranges.split());
  EXPECT_TRUE(ranges.cut_at(3 * kMiB));
  EXPECT_TRUE(ranges.split());
}

TEST(FileRanges, OnlyHeldRangesAreCut) {
  FileRanges ranges = owned(10 * kMiB);
  ranges.give_back(ranges.last());
  EXPECT_EQ(ranges.cut_point(), std::nullopt);
  EXPECT_EQ(ranges.cut_at(5 * kMiB), std::nullopt);
  // A free range is taken whole instead.
  EXPECT_THAT(ranges.take_or_cut(), Optional(0u));
  EXPECT_FALSE(ranges.split());
}

// A point found earlier is cut later: the owner's range may have grown past it, or finished,
// meanwhile.
TEST(FileRanges, ACutAfterTheRangeGrewPastItFindsNothing) {
  FileRanges ranges = owned(4 * kMiB);
  const auto at = ranges.cut_point();
  ASSERT_THAT(at, Optional(2 * kMiB));

  // Grown to one byte short of the point: what the first half would still miss is too little.
  EXPECT_TRUE(ranges.wrote(0, 2 * kMiB - 1));
  EXPECT_EQ(ranges.cut_at(*at), std::nullopt);
  // Grown to its end: the range at the end of the file still takes what comes.
  EXPECT_TRUE(ranges.wrote(0, 2 * kMiB + 1));
  EXPECT_EQ(ranges.cut_at(*at), std::nullopt);
  EXPECT_FALSE(ranges.split());
  ranges.give_back(0);
  EXPECT_TRUE(ranges.complete());
}

// A cut that fell inside a request in flight would end that request early, and closing its
// connection throws away what the mirror already sent: cuts fall past what is asked for.
TEST(FileRanges, ACutNeverFallsInsideARequestInFlight) {
  struct Case {
    const char* what;
    std::uint64_t size;
    std::uint64_t asked;               // what the held range's request asks for
    std::optional<std::uint64_t> cut;  // cut_point()
  };
  const Case cases[] = {
      {"a request short of halfway: cut halfway", 10 * kMiB, 2 * kMiB, 5 * kMiB},
      {"a request past halfway: cut where it ends", 10 * kMiB, 7 * kMiB, 7 * kMiB},
      {"too little left after the request", 10 * kMiB, 9 * kMiB + 1, std::nullopt},
      {"a request to the end of the file", 10 * kMiB, 10 * kMiB, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileRanges ranges = owned(c.size);
    const auto slot = ranges.ask(0, c.asked);
    EXPECT_EQ(slot.offset, 0u);
    EXPECT_EQ(slot.length, c.asked);
    EXPECT_EQ(ranges.cut_point(), c.cut);
    // Never inside the request, whoever names the point.
    EXPECT_EQ(ranges.cut_at(c.asked - kMiB), std::nullopt);
    if (!c.cut) continue;
    ASSERT_TRUE(ranges.take_or_cut());
    // The request runs to its end and finds its range complete there.
    EXPECT_EQ(ranges.place(0, c.size).length, *c.cut);
    EXPECT_FALSE(ranges.wrote(0, *c.cut));
  }
  // The next request of a range given back and taken again asks afresh.
  FileRanges ranges = owned(10 * kMiB);
  ranges.ask(0, 10 * kMiB);
  ranges.give_back(0);
  ASSERT_THAT(ranges.take_free(), Optional(0u));
  EXPECT_THAT(ranges.cut_point(), Optional(5 * kMiB));
}

// The owner's range is cut while its request runs on: it fetches up to the cut and is told to
// stop there, the helper fetches the rest.
TEST(FileRanges, TheFirstHalfStopsAtTheCutAndTheSecondRunsToTheEnd) {
  FileRanges ranges = owned(4 * kMiB);
  auto second = ranges.take_or_cut();
  ASSERT_THAT(second, Optional(1u));

  const auto slot = ranges.place(0, 3 * kMiB);
  EXPECT_EQ(slot.offset, 0u);
  EXPECT_EQ(slot.length, 2 * kMiB);  // what lies past the cut is not the first half's
  EXPECT_FALSE(slot.past_end_of_file);
  EXPECT_FALSE(ranges.wrote(0, slot.length));
  ranges.give_back(0);

  EXPECT_EQ(ranges.place(*second, 1).offset, 2 * kMiB);
  EXPECT_TRUE(ranges.wrote(*second, 2 * kMiB));  // at the end of the file: more may come
  EXPECT_EQ(ranges.bytes_done(), 4 * kMiB);
}

// Every byte is written while the answer of the last range still runs: one more byte may come,
// and that would make the file longer than listed.
TEST(FileRanges, IsNotCompleteWhileTheLastRangeIsStillHeld) {
  FileRanges ranges = owned(4 * kMiB);
  auto second = ranges.take_or_cut();
  ASSERT_TRUE(second);
  ranges.wrote(*second, 2 * kMiB);
  ranges.wrote(0, 2 * kMiB);
  ranges.give_back(0);
  EXPECT_EQ(ranges.bytes_done(), 4 * kMiB);
  EXPECT_FALSE(ranges.complete());
  EXPECT_FALSE(ranges.has_free());

  const auto extra = ranges.place(*second, 1);
  EXPECT_TRUE(extra.past_end_of_file);
  EXPECT_EQ(extra.length, 0u);
  ranges.mark_past_end();
  ranges.give_back(*second);
  EXPECT_TRUE(ranges.complete());
  EXPECT_TRUE(ranges.past_end());  // complete, and still a failure
}

TEST(FileRanges, AnEmptyFileHasOneRangeThatShowsAnyByte) {
  FileRanges ranges = FileRanges::contiguous(0, 0);
  EXPECT_FALSE(ranges.complete());
  const auto slot = ranges.place(ranges.last(), 10);
  EXPECT_TRUE(slot.past_end_of_file);
  EXPECT_EQ(slot.length, 0u);
  ranges.give_back(ranges.last());
  EXPECT_TRUE(ranges.complete());
  EXPECT_TRUE(ranges.record().empty());
}

// A fetcher that fails, or whose mirror answers a range with the whole file, gives its range
// back: the next fetcher continues where it stopped, and nothing is cut any more after a 200.
TEST(FileRanges, AGivenBackRangeIsTakenAgainWhereItStopped) {
  FileRanges ranges = FileRanges::contiguous(8 * kMiB, 0);
  auto second = ranges.take_or_cut();
  ASSERT_THAT(second, Optional(1u));
  ranges.wrote(*second, 1000);

  ranges.give_back(*second);
  ranges.refuse_cuts();
  EXPECT_TRUE(ranges.has_free());
  EXPECT_EQ(ranges.cut_point(), std::nullopt);
  auto again = ranges.take_or_cut();
  ASSERT_EQ(again, second);
  EXPECT_EQ(ranges.place(*again, 1).offset, 4 * kMiB + 1000);
  EXPECT_EQ(ranges.take_or_cut(), std::nullopt);  // no free range left, and no cut allowed
}

TEST(FileRanges, ClosedRangesAreNeitherTakenNorContinued) {
  FileRanges ranges = FileRanges::contiguous(8 * kMiB, 0);
  auto second = ranges.take_or_cut();
  ASSERT_TRUE(second);
  ranges.give_back(*second);
  ranges.close();
  EXPECT_EQ(ranges.take_free(), std::nullopt);
  EXPECT_EQ(ranges.cut_point(), std::nullopt);
  EXPECT_EQ(ranges.cut_at(2 * kMiB), std::nullopt);
  EXPECT_FALSE(ranges.wrote(0, 1));
}

TEST(FileRanges, AResumedPrefixIsOneCompleteRange) {
  FileRanges ranges = FileRanges::contiguous(100, 40);
  EXPECT_EQ(ranges.bytes_done(), 40u);
  EXPECT_FALSE(ranges.split());
  EXPECT_EQ(ranges.place(ranges.last(), 100).offset, 40u);
  EXPECT_EQ(ranges.take_free(), std::nullopt);  // the rest is held by whoever continues it
}

TEST(FileRanges, TheRecordListsTheRangesInFileOrderAndReadsBack) {
  FileRanges ranges = owned(8 * kMiB, kMiB);
  auto third = ranges.take_or_cut();  // cut at 4.5 MiB
  ASSERT_TRUE(third);
  auto second = ranges.cut_at(2 * kMiB + kMiB / 2);
  ASSERT_TRUE(second);
  ranges.wrote(*third, 10);

  const std::vector<ByteRange> record = ranges.record();
  EXPECT_THAT(record, ElementsAre(ByteRange{0, 2 * kMiB + kMiB / 2, kMiB},
                                  ByteRange{2 * kMiB + kMiB / 2, 4 * kMiB + kMiB / 2, 0},
                                  ByteRange{4 * kMiB + kMiB / 2, 8 * kMiB, 10}));
  auto read = FileRanges::from_record(8 * kMiB, record);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->split());
  EXPECT_EQ(read->bytes_done(), kMiB + 10);
  EXPECT_EQ(read->record(), record);
  // Nobody holds a range of a file read from its record: each is taken where it stopped.
  EXPECT_THAT(read->take_free(), Optional(0u));
  EXPECT_EQ(read->place(0, 1).offset, kMiB);
}

TEST(FileRanges, ARecordThatDoesNotFitTheFileIsRefused) {
  struct Case {
    const char* what;
    std::vector<ByteRange> ranges;
  };
  const Case cases[] = {
      {"no ranges", {}},
      {"ends before the file does", {{0, 60, 60}}},
      {"runs past the file", {{0, 60, 10}, {60, 120, 0}}},
      {"does not start at 0", {{10, 100, 5}}},
      {"a gap between ranges", {{0, 40, 40}, {50, 100, 0}}},
      {"overlapping ranges", {{0, 60, 60}, {50, 100, 0}}},
      {"an empty range", {{0, 0, 0}, {0, 100, 0}}},
      {"more done than the range holds", {{0, 40, 41}, {40, 100, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ranges_fit(c.ranges, 100));
    EXPECT_FALSE(FileRanges::from_record(100, c.ranges).has_value());
  }
  EXPECT_TRUE(FileRanges::from_record(100, {{0, 40, 40}, {40, 100, 0}}));
}

}  // namespace
}  // namespace zenthor
