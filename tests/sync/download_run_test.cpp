/*
 * Checks a download run end to end against a local mirror that the fixture serves. Each test puts
 * content on the mirror, starts a run with a job list and a worker count, and collects events
 * until the run finishes. It then checks those events, the files on disk and the mirror's request
 * log. The same fixture also drives `download_single`, and `split_url` is checked on its own
 * against fixed URLs.
 */
#include "core/sync/download_run.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::MirrorFile;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Each index gives its own path, so jobs never share a file: map_file(3) is
// "usermaps/mp_test/part3.ff".
std::string map_file(int i) { return "usermaps/mp_test/part" + std::to_string(i) + ".ff"; }

class DownloadRun : public test::DownloadFixture {
 protected:
  // Serves `count` small files and returns their entries, in order.
  std::vector<FileEntry> serve_files(int count) {
    std::vector<FileEntry> jobs;
    for (int i = 0; i < count; ++i) {
      // Size 1000+i with seed i gives every file different bytes and length. `entry_for` takes its
      // digest from this same content, so verification passes.
      std::string content = test::file_content(1000 + i, i);
      server.put(map_file(i), content);
      jobs.push_back(test::entry_for(map_file(i), content));
    }
    return jobs;
  }
};

TEST_F(DownloadRun, EveryFileDoneThenFinishedLast) {
  auto jobs = serve_files(5);
  start(jobs, 3);
  auto events = wait_for_finish();

  ASSERT_FALSE(events.empty());
  // Finished must be the last event: five files done, none failed, and false for a run that was
  // not cancelled.
  EXPECT_EQ(std::get<DownloadEvent::Finished>(events.back().value),
            (DownloadEvent::Finished{5, 0, false}));
  std::vector<DownloadEvent::FileDone> expected;
  for (auto& job : jobs) {
    expected.push_back({job.path, job.sha256});
    EXPECT_EQ(test::sha256_hex(test::read_file_text(dest / job.path)), job.sha256);
  }
  // Three workers finish the five files in no fixed order, so only the set of FileDone events is
  // compared.
  EXPECT_THAT(only<DownloadEvent::FileDone>(events), UnorderedElementsAreArray(expected));
  EXPECT_TRUE(only<DownloadEvent::FileFailed>(events).empty());
}

TEST_F(DownloadRun, EventsOfOneFileArriveInOrder) {
  auto jobs = serve_files(3);
  start(jobs, 2);
  auto events = wait_for_finish();
  for (auto& job : jobs) {
    std::vector<int> kinds;  // variant index of each event for this file
    for (auto& event : events) {
      std::visit(
          [&](const auto& value) {
            // Only event types that carry a path are counted, so the run-wide Finished event is
            // skipped.
            if constexpr (requires { value.path; }) {
              if (value.path == job.path) kinds.push_back(static_cast<int>(event.value.index()));
            }
          },
          event.value);
    }
    // At least three events per file, opening with variant index 0 (Started) and closing with
    // index 2 (FileDone).
    ASSERT_GE(kinds.size(), 3u) << job.path;
    EXPECT_EQ(kinds.front(), 0) << "Started first";
    EXPECT_EQ(kinds.back(), 2) << "FileDone last";
  }
}

TEST_F(DownloadRun, AFailedFileDoesNotStopTheRun) {
  auto jobs = serve_files(3);
  // The second file's listed digest no longer matches what the mirror serves, so that file alone
  // fails verification.
  jobs[1].sha256 = std::string(64, '0');
  // With one worker the files go one at a time, so the third file is only tried after the second
  // has failed.
  start(jobs, 1);
  auto events = wait_for_finish();

  EXPECT_EQ(std::get<DownloadEvent::Finished>(events.back().value),
            (DownloadEvent::Finished{2, 1, false}));
  EXPECT_THAT(only<DownloadEvent::FileFailed>(events),
              ElementsAre(DownloadEvent::FileFailed{
                  jobs[1].path, "mirror " + server.base_url() + ": " + jobs[1].path +
                                    " does not match the file list (the server's files changed, "
                                    "the host needs to rebuild the file list)"}));
}

TEST_F(DownloadRun, NoJobsOnlyFinished) {
  // An empty job list still ends with exactly one Finished event, with zero files done and zero
  // failed.
  start({}, 4);
  auto events = wait_for_finish();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DownloadEvent::Finished>(events[0].value),
            (DownloadEvent::Finished{0, 0, false}));
}

// The server holds every answer until the expected worker count of requests is in: a run with
// more workers has its extra request held with them, so the most requests ever answered at once
// is the worker count.
struct WorkerCase {
  // The worker count handed to `start`.
  std::size_t asked;
  // The count once clamped into 1..16, which is also the most requests the mirror should see at
  // once.
  std::size_t expected;
};

void PrintTo(const WorkerCase& c, std::ostream* out) { *out << c.asked << " workers"; }

class DownloadRunWorkers : public DownloadRun, public ::testing::WithParamInterface<WorkerCase> {};

TEST_P(DownloadRunWorkers, AreClampedToOneThroughSixteen) {
  auto [asked, expected] = GetParam();
  // One file more than the clamped count. A run that used more workers would have that spare
  // request in flight too, pushing max_concurrent past `expected`: asked 40 gives 17 files, and 17
  // requests if unclamped.
  auto jobs = serve_files(static_cast<int>(expected) + 1);
  server.hold_answers();
  start(jobs, asked);
  ASSERT_TRUE(server.wait_until_held(expected));
  server.release_answers();
  auto events = wait_for_finish();

  EXPECT_EQ(std::get<DownloadEvent::Finished>(events.back().value),
            (DownloadEvent::Finished{jobs.size(), 0, false}));
  EXPECT_EQ(server.max_concurrent(), expected);
}

// 0 rises to 1, 40 drops to 16, and 1 and 3 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadRunWorkers,
                         ::testing::Values(WorkerCase{0, 1}, WorkerCase{1, 1}, WorkerCase{3, 3},
                                           WorkerCase{40, 16}),
                         [](const auto& info) {
                           return "Asked" + std::to_string(info.param.asked);
                         });

TEST_F(DownloadRun, CancelEndsRunningFilesAndLeavesQueuedOnesAlone) {
  std::vector<FileEntry> jobs;
  for (int i = 0; i < 6; ++i) {
    // 2 MiB files sent in 16 KiB chunks with 10 ms pauses take 128 chunks, at least 1.28 s each,
    // so all three transfers are still running when cancel fires.
    std::string content = test::file_content(2 << 20, i);
    server.put(
        map_file(i),
        MirrorFile{.content = content, .chunk = 16 * 1024, .pause = std::chrono::milliseconds(10)});
    jobs.push_back(test::entry_for(map_file(i), content));
  }
  start(jobs, 3);

  // Wait until three transfers have reported bytes in their partial files, then cancel.
  std::vector<DownloadEvent> events;
  std::set<std::string> receiving;
  // `wait_for_bytes` appends the events it reads and returns a path that has bytes. The set
  // ignores repeats of the same path.
  while (receiving.size() < 3) {
    auto path = wait_for_bytes(events);
    ASSERT_TRUE(path.has_value()) << "three transfers did not get under way";
    receiving.insert(*path);
  }
  cancel.cancel();
  for (auto& event : wait_for_finish()) events.push_back(std::move(event));

  // Nothing completes, the three running files fail, and the last field is true because the run
  // was cancelled.
  EXPECT_EQ(std::get<DownloadEvent::Finished>(events.back().value),
            (DownloadEvent::Finished{0, 3, true}));
  auto failed = only<DownloadEvent::FileFailed>(events);
  ASSERT_EQ(failed.size(), 3u);
  for (auto& failure : failed) {
    EXPECT_EQ(failure.message, "mirror " + server.base_url() + ": cancelled");
    // A cancelled file keeps its partial file with the bytes received so far.
    EXPECT_GT(test::size_or_zero(dest / (failure.path + ".part")), 0u);
  }
  // Three requests only: the three queued files were never asked for and have no partial file.
  EXPECT_EQ(server.requests().size(), 3u);
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(fs::exists(dest / (map_file(i) + ".part")));
}

TEST_F(DownloadRun, SingleProgramWithADigestInCapitals) {
  std::string program = test::file_content(5000, 9);
  server.put("files/cod4x/Setup.EXE", program);
  std::string digest = test::sha256_hex(program);
  std::string upper = digest;
  // An upper-case digest is accepted, yet FileDone reports the lower-case one.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  fs::path folder = profile.root() / "downloads" / "cod4x";

  // On success this returns the folder joined with the URL's last segment, and events go to the
  // channel as in a run.
  auto where = download_single(server.base_url() + "/files/cod4x/Setup.EXE", upper, program.size(),
                               folder, http, std::move(channel.first), cancel);

  ASSERT_TRUE(where.has_value()) << where.error().to_string();
  EXPECT_EQ(*where, folder / "Setup.EXE");
  auto events = wait_for_finish();
  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{"Setup.EXE", digest}));
  EXPECT_EQ(std::get<DownloadEvent::Finished>(events.back().value),
            (DownloadEvent::Finished{1, 0, false}));
  EXPECT_EQ(test::read_file_text(*where), program);
}

TEST_F(DownloadRun, SingleProgramRefusedBeforeAnyThreadStarts) {
  fs::path folder = profile.root() / "downloads";
  // A URL ending in a slash has no file name, so the call fails before any request. It drops the
  // sender, and the receiver sees a disconnect with no events.
  auto where = download_single(server.base_url() + "/files/", std::string(64, 'a'), 10, folder,
                               http, std::move(channel.first), cancel);
  ASSERT_FALSE(where.has_value());
  EXPECT_TRUE(channel.second.disconnected());
  EXPECT_TRUE(server.requests().empty());
}

struct SplitCase {
  const char* url;
  const char* base;  // nullptr = error
  const char* name_or_error;
};

// The URL itself may hold backslashes, which the test listing cannot carry.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name_or_error; }

class SplitUrl : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrl, TakesTheLastSegment) {
  const SplitCase& c = GetParam();
  // On success, `first` is the base and `second` is the last segment.
  auto parts = split_url(c.url);
  if (c.base == nullptr) {
    ASSERT_FALSE(parts.has_value());
    EXPECT_EQ(parts.error().to_string(), c.name_or_error);
    return;
  }
  ASSERT_TRUE(parts.has_value()) << parts.error().to_string();
  EXPECT_EQ(parts->first, c.base);
  EXPECT_EQ(parts->second, c.name_or_error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrl,
    ::testing::Values(SplitCase{"https://host/dir/setup.exe", "https://host/dir", "setup.exe"},
                      SplitCase{"https://host/setup.exe", "https://host", "setup.exe"},
                      SplitCase{"https://host/dir/setup.exe//\\", "https://host/dir", "setup.exe"},
                      SplitCase{"C:\\files\\setup.exe", "C:\\files", "setup.exe"},
                      SplitCase{"setup.exe", nullptr, "url has no file name"},
                      SplitCase{"setup.exe///", nullptr, "url has no file name"},
                      SplitCase{"", nullptr, "url has no file name"},
                      SplitCase{"/setup.exe", nullptr, "url has no file name: /setup.exe"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace zenthor
