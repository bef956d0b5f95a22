// A download killed with SIGKILL in the middle of a large file: the destination stays as it
// was, and the next run resumes from the partial file and ends verified. The download runs in a
// child process: this test executable started again with a filter that selects the child side.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "core/sync/download_run.hpp"
#include "tests/support/child_process.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kPath = "mods/zenthor/zz_big.iwd";
const char* const kChildTest = "DownloadCrashChild.DownloadsUntilKilled";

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
  auto [sender, receiver] = make_channel<DownloadEvent>();
  start_download_run(DownloadRequest{.jobs = {job},
                                     .mirrors = {mirror},
                                     .dest_dir = env_or_empty("ZENTHOR_CRASH_DEST"),
                                     .workers = 1},
                     std::move(sender), CancelFlag{});
  test::eventually([&] {
    while (receiver.try_recv()) {
    }
    return receiver.disconnected();
  });
}

class DownloadCrash : public test::DownloadFixture, public ::testing::WithParamInterface<bool> {
 protected:
  const std::string big = test::file_content(16 << 20, 11);
};

TEST_P(DownloadCrash, KilledMidTransferLeavesTheDestinationAndResumes) {
  const bool had_old_file = GetParam();
  if (had_old_file) test::write_file(destination(kPath), "the file from last week");
  // Slow enough that the kill lands mid-file on any machine.
  server.put(
      kPath,
      test::MirrorFile{.content = big, .chunk = 64 * 1024, .pause = std::chrono::milliseconds(10)});
  FileEntry job = test::entry_for(kPath, big);

  test::ChildProcess child({test::self_executable(), std::string("--gtest_filter=") + kChildTest},
                           {{"ZENTHOR_CRASH_MIRROR", server.base_url()},
                            {"ZENTHOR_CRASH_DEST", dest.string()},
                            {"ZENTHOR_CRASH_PATH", job.path},
                            {"ZENTHOR_CRASH_SIZE", std::to_string(job.size)},
                            {"ZENTHOR_CRASH_SHA256", job.sha256}});
  ASSERT_TRUE(test::eventually(
      [&] { return test::size_or_zero(partial(kPath)) >= (1u << 20) || !child.running(); }));
  int status = child.kill_and_wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";

  const std::uintmax_t kept = test::size_or_zero(partial(kPath));
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, big.size());
  EXPECT_EQ(test::read_file_text(partial(kPath)), big.substr(0, kept));
  if (had_old_file) {
    EXPECT_EQ(test::read_file_text(destination(kPath)), "the file from last week");
  } else {
    EXPECT_FALSE(fs::exists(destination(kPath)));
  }

  // The next run, at full speed.
  server.put(kPath, big);
  start_download_run(DownloadRequest{.jobs = {job},
                                     .mirrors = {server.base_url()},
                                     .dest_dir = dest,
                                     .workers = 1,
                                     .http = http},
                     std::move(channel.first), cancel);
  std::vector<DownloadEvent> events;
  ASSERT_TRUE(test::eventually([&] {
    while (auto event = channel.second.try_recv()) events.push_back(std::move(*event));
    return channel.second.disconnected();
  }));

  auto requests = server.requests_for(kPath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kPath, big.size(), kept}));
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{kPath, job.sha256}));
  EXPECT_EQ(test::read_file_text(destination(kPath)), big);
  EXPECT_FALSE(fs::exists(partial(kPath)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadCrash, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? std::string("OverAnOldFile")
                                             : std::string("NoFileBefore");
                         });

}  // namespace
}  // namespace zenthor
