// The mirrors of a run share its load: files and ranges of one file go to every mirror that
// answers, a mirror whose own copy of a file is wrong is left out for the rest of the run (and
// named in the log), and fallback mirrors serve a file only once every mirror failed it.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sync/download_run.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Adds a second loopback mirror and a starter that takes the main and fallback mirror lists apart;
// events arrive on the fixture's channel.
class DownloadMirrors : public test::DownloadFixture {
 protected:
  // Moves the fixture's sender into the run, so it can be called once per test; wait_for_finish
  // then ends when the run's threads let go of it.
  void start_with(std::vector<FileEntry> jobs, std::vector<std::string> mirrors,
                  std::vector<std::string> fallback, std::size_t workers) {
    start_download_run(DownloadRequest{.jobs = std::move(jobs),
                                       .mirrors = std::move(mirrors),
                                       .fallback_mirrors = std::move(fallback),
                                       .dest_dir = dest,
                                       .workers = workers,
                                       .http = http},
                       std::move(channel.first), cancel);
  }

  // Read again on each call, so a check sees what the run has logged by then.
  std::string log_text() const { return test::read_file_text(profile.data_dir() / "launcher.log"); }

  // The answer stops after its first 64 KiB until the test calls release_answers, so one
  // connection cannot finish the file before it is split.
  static test::MirrorFile held(std::string content) {
    return test::MirrorFile{.content = std::move(content),
                            .behaviour = test::MirrorBehaviour::HoldMidBody,
                            .limit = 64 * 1024};
  }

  // Its base URL differs from server's, so requests and log lines show which mirror served.
  test::MirrorServer second;
};

// Eight 256 KiB files, each with its own seed and identical on both mirrors. They come in 32 KiB
// blocks with 2 ms pauses, and four workers run, so the transfers overlap.
TEST_F(DownloadMirrors, EveryMirrorCarriesFilesOfTheRun) {
  std::vector<FileEntry> jobs;
  for (unsigned i = 0; i < 8; ++i) {
    const std::string path = "mods/zenthor/z_" + std::to_string(i) + ".iwd";
    const std::string content = test::file_content(256 * 1024, i);
    for (test::MirrorServer* mirror : {&server, &second}) {
      mirror->put(
          path, test::MirrorFile{
                    .content = content, .chunk = 32 * 1024, .pause = std::chrono::milliseconds(2)});
    }
    jobs.push_back(test::entry_for(path, content));
  }

  start_with(jobs, {server.base_url(), second.base_url()}, {}, 4);
  auto events = wait_for_finish();

  EXPECT_THAT(only<DownloadEvent::FileDone>(events), SizeIs(jobs.size()));
  EXPECT_THAT(only<DownloadEvent::FileFailed>(events), IsEmpty());
  // A mirror not heard from yet goes first, so neither is left idle.
  EXPECT_FALSE(server.requests().empty());
  EXPECT_FALSE(second.requests().empty());
  // Checks each file by its listed digest; the seeds differ, so mixed-up files fail.
  for (const FileEntry& job : jobs) {
    EXPECT_EQ(test::sha256_hex(test::read_file_text(destination(job.path))), job.sha256);
  }
}

TEST_F(DownloadMirrors, ALargeFileIsSplitAcrossMirrors) {
  const std::string path = "mods/zenthor/zz_big.iwd";
  const std::string big = test::file_content(8 << 20, 5);
  // Both answers wait after their first block until the file is split, so that neither mirror
  // finishes it alone.
  server.put(path, held(big));
  second.put(path, held(big));

  start_with({test::entry_for(path, big)}, {server.base_url(), second.base_url()}, {}, 2);
  // The ".ranges" record beside the partial file shows that the file was split. EXPECT rather than
  // ASSERT, so the answers are still released and the run ends even on a timeout.
  EXPECT_TRUE(test::eventually([&] { return fs::exists(destination(path + ".part.ranges")); }));
  server.release_answers();
  second.release_answers();
  auto events = wait_for_finish();

  EXPECT_THAT(only<DownloadEvent::FileDone>(events),
              ElementsAre(DownloadEvent::FileDone{path, test::entry_for(path, big).sha256}));
  EXPECT_THAT(server.requests_for(path), Not(IsEmpty()));
  EXPECT_THAT(second.requests_for(path), Not(IsEmpty()));
  EXPECT_EQ(test::read_file_text(destination(path)), big);
}

// The wrong mirror holds a copy of the same size from another seed, so only the digest tells it
// apart; the references just name the fixture's two mirrors.
TEST_F(DownloadMirrors, AMirrorWithAWrongCopyIsDroppedAndNamedWhileTheOtherFinishes) {
  const std::string path = "mods/zenthor/zz_big.iwd";
  const std::string big = test::file_content(8 << 20, 5);
  test::MirrorServer& wrong = server;
  test::MirrorServer& right = second;
  wrong.put(path, held(test::file_content(big.size(), 7)));
  right.put(path, held(big));

  start_with({test::entry_for(path, big)}, {wrong.base_url(), right.base_url()}, {}, 2);
  // Split between the mirrors, then the whole file from each in list order: the wrong one
  // fails alone.
  EXPECT_TRUE(test::eventually([&] { return fs::exists(destination(path + ".part.ranges")); }));
  wrong.release_answers();
  right.release_answers();
  auto events = wait_for_finish();

  EXPECT_THAT(only<DownloadEvent::FileFailed>(events), IsEmpty());
  EXPECT_THAT(only<DownloadEvent::FileDone>(events), SizeIs(1));
  EXPECT_EQ(test::read_file_text(destination(path)), big);
  // The log line expected for the dropped mirror, word for word.
  const std::string dropped = "mirror " + wrong.base_url() + " serves " + path +
                              " unlike the file list; it is not used for the rest of this download";
  EXPECT_THAT(log_text(), HasSubstr(dropped));
  // The mirror with the right copy is never named as serving a wrong one.
  EXPECT_THAT(log_text(), Not(HasSubstr("mirror " + right.base_url() + " serves")));
}

// With one worker, the file that both main mirrors lack is asked of each once before the fallback
// gets it. The file they have never reaches the fallback.
TEST_F(DownloadMirrors, FallbackMirrorsServeAFileOnlyOnceEveryMirrorFailedIt) {
  const std::string missing = "mods/zenthor/z_missing.iwd";
  const std::string present = "mods/zenthor/z_present.iwd";
  const std::string missing_content = test::file_content(50 * 1024, 1);
  const std::string present_content = test::file_content(50 * 1024, 2);
  test::MirrorServer fallback;
  server.put(present, present_content);
  second.put(present, present_content);
  fallback.put(missing, missing_content);
  fallback.put(present, present_content);

  start_with({test::entry_for(present, present_content), test::entry_for(missing, missing_content)},
             {server.base_url(), second.base_url()}, {fallback.base_url()}, 1);
  auto events = wait_for_finish();

  EXPECT_THAT(only<DownloadEvent::FileFailed>(events), IsEmpty());
  EXPECT_THAT(only<DownloadEvent::FileDone>(events), SizeIs(2));
  EXPECT_THAT(server.requests_for(missing), SizeIs(1));
  EXPECT_THAT(second.requests_for(missing), SizeIs(1));
  EXPECT_THAT(fallback.requests_for(missing), SizeIs(1));
  EXPECT_THAT(fallback.requests_for(present), IsEmpty());
  EXPECT_EQ(test::read_file_text(destination(missing)), missing_content);
}

// No mirror has the file, so each answers 404. The error names the fallback, the last tried, and
// the main mirror is asked once.
TEST_F(DownloadMirrors, AFileEveryMirrorFailsEndsWithTheLastErrorAfterTheFallbacks) {
  const std::string missing = "mods/zenthor/z_missing.iwd";
  const std::string content = test::file_content(1024, 1);
  test::MirrorServer fallback;

  // Called at once, so the client and context exist only for this single call.
  auto result = [&] {
    HttpClient client(http);
    DownloadContext context = context_for({server.base_url()});
    context.fallback_mirrors = {fallback.base_url()};
    return download_one(context, client, test::entry_for(missing, content));
  }();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "mirror " + fallback.base_url() + ": GET " +
                                            fallback.base_url() + "/" + missing +
                                            " returned HTTP 404");
  EXPECT_THAT(server.requests_for(missing), SizeIs(1));
}

}  // namespace
}  // namespace zenthor
