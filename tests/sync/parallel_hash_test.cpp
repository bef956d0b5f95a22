// Many files hashed side by side must give what hashing them one after the other gives: each
// file's own digest, the first failure in list order, and progress heard on the calling thread.

#include "core/sync/parallel_hash.hpp"

#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/sync/file_hash.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

class HashFiles : public ::testing::Test {
 protected:
  // Lists a file of `size` bytes of its own pattern, written unless `present` is false.
  void add(std::size_t size, bool present = true) {
    const fs::path path = dir_.path() / ("f" + std::to_string(files_.size()) + ".iwd");
    if (present) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + files_.size() * 7) & 0xff);
      }
      test::write_file(path, bytes);
    }
    files_.push_back(FileToHash{path, size});
  }

  test::TempDir dir_;
  std::vector<FileToHash> files_;
};

TEST_F(HashFiles, EachFileGetsItsOwnDigestInListOrder) {
  for (std::size_t size : {0u, 1u, 300'000u, 3'000'000u, 5u, 1'048'576u, 70'000u, 2'500'000u}) {
    add(size);
  }
  const FileDigests digests = hash_files(files_);
  ASSERT_EQ(digests.size(), files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(digests[i].has_value());
    ASSERT_TRUE(*digests[i]) << digests[i]->error().to_string();
    EXPECT_EQ(**digests[i], file_sha256(files_[i].path).value());
  }
}

TEST_F(HashFiles, ProgressIsHeardOnTheCallingThreadAndRisesToTheTotals) {
  for (int i = 0; i < 6; ++i) add(1'500'000 + i);
  const std::uint64_t total = 6 * 1'500'000 + 15;
  std::vector<HashProgress> heard;
  std::vector<std::thread::id> threads;
  const FileDigests digests = hash_files(files_, [&](const HashProgress& progress) {
    heard.push_back(progress);
    threads.push_back(std::this_thread::get_id());
  });
  for (const auto& digest : digests) ASSERT_TRUE(digest && *digest);

  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard.front(), (HashProgress{0, 6, 0, total})) << "the first report";
  EXPECT_EQ(heard.back(), (HashProgress{6, 6, total, total})) << "the last report";
  for (std::size_t i = 1; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(heard[i], heard[i - 1]) << "a report says something new";
    EXPECT_GE(heard[i].files_done, heard[i - 1].files_done);
    EXPECT_GE(heard[i].bytes_done, heard[i - 1].bytes_done);
    EXPECT_LE(heard[i].bytes_done, total);
  }
  for (const std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// A file listed larger or smaller than it is counts its listed size, no more and no less.
TEST_F(HashFiles, FilesThatChangedSizeCountWhatWasListed) {
  add(2'000'000);
  add(1'000);
  files_[0].size = 1'000'000;  // grew since it was looked at
  files_[1].size = 5'000;      // shrank
  std::vector<HashProgress> heard;
  hash_files(files_, [&](const HashProgress& progress) { heard.push_back(progress); });
  ASSERT_FALSE(heard.empty());
  for (const HashProgress& progress : heard) EXPECT_LE(progress.bytes_done, 1'005'000u);
  EXPECT_EQ(heard.back(), (HashProgress{2, 2, 1'005'000, 1'005'000}));
}

// The first failure in list order is the one reported, whichever thread met which first; every
// file before it has its digest, and nothing after it fails in its place.
TEST_F(HashFiles, TheFirstFailureInListOrderIsTheOneReported) {
  add(2'000'000);
  add(700'000);
  add(0, /*present=*/false);
  add(3'000'000);
  add(0, /*present=*/false);
  add(500'000);
  const FileDigests digests = hash_files(files_);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(digests[i] && *digests[i]) << i;
    EXPECT_EQ(**digests[i], file_sha256(files_[i].path).value());
  }
  ASSERT_TRUE(digests[2].has_value());
  ASSERT_FALSE(*digests[2]);
  EXPECT_EQ(digests[2]->error().to_string(),
            "open " + files_[2].path.string() + ": No such file or directory");
}

// A file being read when one before it fails is given up at its next piece. Stand-ins make it
// so: the first file fails only once the second is being read, and the second would go on for
// ever unless told to stop.
TEST_F(HashFiles, AFileBeingReadIsGivenUpWhenOneBeforeItFails) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two cores";
  files_ = {FileToHash{"first.iwd", 10}, FileToHash{"second.iwd", 10}};
  std::promise<void> second_started;
  std::size_t second_pieces = 0;
  bool second_told_to_stop = false;
  const FileHasher stand_in = [&](const fs::path& path, const ReadObserver& on_read) {
    if (path == "first.iwd") {
      on_read(1);
      second_started.get_future().wait();
      return Result<std::string>(fail("the first file broke"));
    }
    second_started.set_value();
    for (second_pieces = 1; second_pieces < 100'000'000; ++second_pieces) {
      if (!on_read(0)) {
        second_told_to_stop = true;
        return Result<std::string>(fail("cancelled"));
      }
    }
    return Result<std::string>(std::string(64, 'a'));
  };

  const FileDigests digests = hash_files(files_, {}, stand_in);
  EXPECT_TRUE(second_told_to_stop) << "read " << second_pieces << " pieces";
  ASSERT_TRUE(digests[0].has_value());
  ASSERT_FALSE(*digests[0]);
  EXPECT_EQ(digests[0]->error().to_string(), "the first file broke");
  EXPECT_FALSE(digests[1].has_value()) << "a file given up has no result";
}

TEST_F(HashFiles, AnEmptyListHearsNothing) {
  bool heard = false;
  EXPECT_TRUE(hash_files(files_, [&](const HashProgress&) { heard = true; }).empty());
  EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace zenthor
