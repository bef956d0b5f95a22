// A download killed with SIGKILL in the middle of a large file: the destination stays as it
// was, and the next run resumes from the partial file and ends verified. The download runs in a
// child process: this test executable started again with a filter that selects the child side.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_run.hpp"
#include "core/sync/range_record.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/system.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kBigPath = "mods/zenthor/zz_big.iwd";
const char* const kChildTest = "DownloadCrashChild.DownloadsUntilKilled";

// Whether the child's wait status says it was killed (TerminateProcess's code 137 on Windows).
bool was_killed(int status) {
#ifdef _WIN32
  return status == 137;
#else
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
}

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The child side: downloads the file it is told about until the parent kills it.
TEST(DownloadCrashChild, DownloadsUntilKilled) {
  std::string mirror = env_or_empty("ZENTHOR_CRASH_MIRROR");
  if (mirror.empty()) GTEST_SKIP() << "runs only as the child of the crash test";
  FileEntry job{.path = env_or_empty("ZENTHOR_CRASH_PATH"),
                .size = std::stoull(env_or_empty("ZENTHOR_CRASH_SIZE")),
                .sha256 = env_or_empty("ZENTHOR_CRASH_SHA256")};
  const std::string workers = env_or_empty("ZENTHOR_CRASH_WORKERS");
  auto [sender, receiver] = make_channel<DownloadEvent>();
  start_download_run(
      DownloadRequest{.jobs = {job},
                      .mirrors = {mirror},
                      .dest_dir = platform::path_from_utf8(env_or_empty("ZENTHOR_CRASH_DEST")),
                      .workers = workers.empty() ? 1 : std::stoul(workers)},
      std::move(sender), CancelFlag{});
  test::wait_until_disconnected(receiver);
}

// Starts the child side on a file and, after the kill, the next run at full speed.
class CrashFixture : public test::DownloadFixture {
 protected:
  test::ChildProcess start_child(const FileEntry& job, std::size_t workers) {
    return test::ChildProcess(
        {test::self_executable(), std::string("--gtest_filter=") + kChildTest},
        {{"ZENTHOR_CRASH_MIRROR", server.base_url()},
         {"ZENTHOR_CRASH_DEST", platform::path_to_utf8(dest)},
         {"ZENTHOR_CRASH_PATH", job.path},
         {"ZENTHOR_CRASH_SIZE", std::to_string(job.size)},
         {"ZENTHOR_CRASH_SHA256", job.sha256},
         {"ZENTHOR_CRASH_WORKERS", std::to_string(workers)}});
  }

  // The run after the crash, with `content` now served without pauses; its events.
  std::vector<DownloadEvent> run_again(const FileEntry& job, const std::string& content,
                                       std::size_t workers) {
    server.put(job.path, content);
    start({job}, workers);
    return wait_for_finish();
  }
};

class DownloadCrash : public CrashFixture, public ::testing::WithParamInterface<bool> {
 protected:
  const std::string big = test::file_content(16 << 20, 11);
};

TEST_P(DownloadCrash, KilledMidTransferLeavesTheDestinationAndResumes) {
  const bool had_old_file = GetParam();
  if (had_old_file) test::write_file(destination(kBigPath), "the file from last week");
  // Slow enough that the kill lands mid-file on any machine.
  server.put(
      kBigPath,
      test::MirrorFile{.content = big, .chunk = 64 * 1024, .pause = std::chrono::milliseconds(10)});
  FileEntry job = test::entry_for(kBigPath, big);

  test::ChildProcess child = start_child(job, 1);
  ASSERT_TRUE(test::eventually(
      [&] { return test::size_or_zero(partial(kBigPath)) >= (1u << 20) || !child.running(); }));
  int status = child.kill_and_wait();
  ASSERT_TRUE(was_killed(status)) << "the child ended by itself";

  const std::uintmax_t kept = test::size_or_zero(partial(kBigPath));
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, big.size());
  EXPECT_EQ(test::read_file_text(partial(kBigPath)), big.substr(0, kept));
  if (had_old_file) {
    EXPECT_EQ(test::read_file_text(destination(kBigPath)), "the file from last week");
  } else {
    EXPECT_FALSE(fs::exists(destination(kBigPath)));
  }

  // The next run, at full speed.
  const std::vector<DownloadEvent> events = run_again(job, big, 1);

  auto requests = server.requests_for(kBigPath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kBigPath, big.size(), kept}));
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{kBigPath, job.sha256}));
  EXPECT_EQ(test::read_file_text(destination(kBigPath)), big);
  EXPECT_FALSE(fs::exists(partial(kBigPath)));
}

// The ranges of a file split between two connections, as the record beside the partial file
// lists them; empty while there is no record.
std::vector<ByteRange> recorded(const fs::path& folder, const std::string& partial_name,
                                std::uint64_t size) {
  auto handle = platform::FolderHandle::open(folder);
  if (!handle) return {};
  auto record = read_range_record(*handle, partial_name, size);
  if (!record || !*record) return {};
  return **record;
}

class DownloadCrashSplit : public CrashFixture {
 protected:
  const std::string big = test::file_content(16 << 20, 12);
};

TEST_F(DownloadCrashSplit, KilledMidSplitFileResumesEachRange) {
  ZENTHOR_LINUX_ONLY(
      "under Wine the child's split download now and then ends within a second, before its "
      "range record shows two ranges (the test mirror's slow answer cut short there; not yet "
      "understood)");
  server.put(
      kBigPath,
      test::MirrorFile{.content = big, .chunk = 16 * 1024, .pause = std::chrono::milliseconds(20)});
  FileEntry job = test::entry_for(kBigPath, big);
  const fs::path folder = destination(kBigPath).parent_path();
  const std::string partial_name = partial(kBigPath).filename().string();

  test::ChildProcess child = start_child(job, 2);
  // Killed once the record shows bytes in more than one range. The record is written about once
  // a second, so the mirror sends slowly enough (about 0.8 MB/s a connection) that the file is
  // still far from done by then, also on a slow machine or under Wine.
  ASSERT_TRUE(test::eventually([&] {
    auto ranges = recorded(folder, partial_name, big.size());
    return std::count_if(ranges.begin(), ranges.end(),
                         [](const ByteRange& range) { return range.done > 0; }) >= 2 ||
           !child.running();
  }));
  int status = child.kill_and_wait();
  ASSERT_TRUE(was_killed(status)) << "the child ended by itself";

  const std::vector<ByteRange> left = recorded(folder, partial_name, big.size());
  ASSERT_GE(left.size(), 2u);
  std::uint64_t kept = 0;
  const std::string on_disk = test::read_file_text(partial(kBigPath));
  for (const ByteRange& range : left) {
    kept += range.done;
    // What the record calls done is on the disk.
    EXPECT_EQ(on_disk.substr(range.start, range.done), big.substr(range.start, range.done));
  }
  ASSERT_LT(kept, big.size());
  EXPECT_FALSE(fs::exists(destination(kBigPath)));

  // The next run, at full speed: each incomplete range resumed where the record says.
  const std::size_t asked_before = server.requests_for(kBigPath).size();
  const std::vector<DownloadEvent> events = run_again(job, big, 2);

  auto requests = server.requests_for(kBigPath);
  std::vector<std::string> resumed_at;
  for (std::size_t i = asked_before; i < requests.size(); ++i) {
    resumed_at.push_back(requests[i].range.value_or("the whole file"));
  }
  for (const ByteRange& range : left) {
    if (range.done == range.end - range.start) continue;
    EXPECT_THAT(resumed_at, ::testing::Contains(::testing::StartsWith(
                                "bytes=" + std::to_string(range.start + range.done) + "-")));
  }
  EXPECT_THAT(resumed_at, ::testing::Not(::testing::Contains("the whole file")));
  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kBigPath, big.size(), kept}));
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{kBigPath, job.sha256}));
  EXPECT_EQ(test::read_file_text(destination(kBigPath)), big);
  EXPECT_FALSE(fs::exists(partial(kBigPath)));
  EXPECT_FALSE(fs::exists(folder / (partial_name + ".ranges")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadCrash, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? std::string("OverAnOldFile")
                                             : std::string("NoFileBefore");
                         });

}  // namespace
}  // namespace zenthor
