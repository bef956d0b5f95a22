// Downloads against a player's folder that changes under them: links planted while a mirror
// takes its time, pipes where files belong, a second run in the same folder, and a partial file
// that holds someone else's bytes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/platform/links.hpp"
#include "core/sync/download_run.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::MirrorBehaviour;
using test::MirrorFile;
using ::testing::Each;
using ::testing::HasSubstr;

const std::string kTargetPath = "mods/zenthor/big.iwd";
const std::string kTargetContent = test::file_content(100);

bool is_link(const fs::path& path) {
  auto state = platform::link_state(path);
  return state && *state == platform::LinkState::Link;
}

class DownloadSafety : public test::DownloadFixture {
 protected:
  fs::path outside() const { return profile.root() / "elsewhere"; }
  fs::path folder() const { return dest / "mods" / "zenthor"; }

  // Runs download_one for kTargetPath while the mirror holds its answer (before its headers, or
  // after 40 bytes of the body), calls `plant` once the answer is held, then lets it go.
  Result<std::string> fetch_while(const std::function<void()>& plant, bool mid_body) {
    if (mid_body) {
      server.put(kTargetPath, MirrorFile{.content = kTargetContent,
                                         .behaviour = MirrorBehaviour::HoldMidBody,
                                         .limit = 40});
    } else {
      server.put(kTargetPath, kTargetContent);
      server.hold_answers();
    }
    std::optional<Result<std::string>> result;
    std::thread download(
        [&] { result = fetch(test::entry_for(kTargetPath, kTargetContent), {server.base_url()}); });
    bool held = server.wait_until_held(1);
    // Mid-body, the mirror has sent its first bytes, but the download may not have opened its
    // `.part` yet: plant only once it has, so the link always replaces the download's own file.
    if (held && mid_body)
      held = test::eventually([&] { return fs::exists(folder() / "big.iwd.part"); });
    try {
      if (held) plant();
    } catch (...) {
      server.release_answers();
      download.join();
      throw;
    }
    server.release_answers();
    download.join();
    EXPECT_TRUE(held);
    return std::move(*result);
  }
};

// A link that appears while the mirror holds its headers back is met when the answer arrives; one
// that appears during the transfer is met before the rename. Neither is written through: nothing
// lands outside the game folder and the file fails with the link's path.
struct PlantCase {
  const char* name;
  std::function<void(const fs::path& folder, const fs::path& outside)> plant;
  std::function<fs::path(const fs::path& folder)> link;  // the path the error names
};
void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class PlantedLink : public DownloadSafety,
                    public ::testing::WithParamInterface<std::tuple<PlantCase, bool>> {};

TEST_P(PlantedLink, IsRefusedAndNothingIsWrittenOutside) {
  fs::create_directories(outside());
  test::write_file(outside() / "victim", "keep me");
  const auto& [c, mid_body] = GetParam();
  if (std::string(c.name) == "PartialFileBecomesALink") {
    ZENTHOR_LINUX_ONLY("needs a file link, which Wine reads as a plain file");
  }

  auto result = fetch_while([&] { c.plant(folder(), outside()); }, mid_body);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "download destination contains a link: " + c.link(folder()).string());
  EXPECT_EQ(test::read_file_text(outside() / "victim"), "keep me");
  EXPECT_FALSE(fs::exists(outside() / "big.iwd"));
  EXPECT_FALSE(fs::exists(outside() / "big.iwd.part"));
  EXPECT_FALSE(fs::exists(folder() / "big.iwd"));
}

void link_partial_file(const fs::path& folder, const fs::path& outside) {
  fs::remove(folder / "big.iwd.part");  // there once the transfer began
  fs::create_symlink(outside / "victim", folder / "big.iwd.part");
}

void link_mod_folder(const fs::path& folder, const fs::path& outside) {
  fs::rename(folder, folder.parent_path() / "zenthor-moved");
  test::make_folder_link(outside, folder);
}

INSTANTIATE_TEST_SUITE_P(
    DownloadSafety, PlantedLink,
    ::testing::Combine(::testing::Values(PlantCase{"PartialFileBecomesALink", link_partial_file,
                                                   [](const fs::path& folder) {
                                                     return folder / "big.iwd.part";
                                                   }},
                                         PlantCase{"ModFolderBecomesALink", link_mod_folder,
                                                   [](const fs::path& folder) { return folder; }}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "DuringTheTransfer" : "BeforeTheAnswer");
    });

// A pipe named like the partial file would hold a writer for ever; it fails its file at once.
TEST_F(DownloadSafety, PartialFileThatIsAPipeFailsItsFile) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY("Windows has no named pipes in a folder");
#else
  fs::create_directories(folder());
  ASSERT_EQ(::mkfifo((folder() / "big.iwd.part").c_str(), 0644), 0);
  server.put(kTargetPath, kTargetContent);
  auto result = fetch(test::entry_for(kTargetPath, kTargetContent), {server.base_url()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            (folder() / "big.iwd.part").string() + " is not a regular file");
  EXPECT_TRUE(server.requests().empty());
#endif
}

// A pipe at the destination itself is replaced by the verified file.
TEST_F(DownloadSafety, PipeAtTheDestinationIsDownloadedOver) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY("Windows has no named pipes in a folder");
#else
  fs::create_directories(folder());
  ASSERT_EQ(::mkfifo((folder() / "big.iwd").c_str(), 0644), 0);
  server.put(kTargetPath, kTargetContent);
  auto result = fetch(test::entry_for(kTargetPath, kTargetContent), {server.base_url()});
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(folder() / "big.iwd"), kTargetContent);
#endif
}

// Resumed bytes that fail the digest are thrown away and the file is fetched once more from
// byte 0: from the next mirror, or else from the same one.
struct ResumeCase {
  const char* name;
  bool wrong_first_mirror;    // a first mirror sends 40 wrong bytes and drops the connection
  std::string stale_partial;  // left by an earlier run (an older version of the file)
};
void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class PoisonedResume : public DownloadSafety, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(PoisonedResume, FetchesTheWholeFileAgain) {
  const ResumeCase& c = GetParam();
  if (!c.stale_partial.empty()) test::write_file(folder() / "big.iwd.part", c.stale_partial);
  test::MirrorServer wrong;
  wrong.put(kTargetPath, MirrorFile{.content = test::file_content(100, 7),
                                    .behaviour = MirrorBehaviour::EndEarly,
                                    .limit = 40});
  server.put(kTargetPath, kTargetContent);
  std::vector<std::string> mirrors{server.base_url()};
  if (c.wrong_first_mirror) mirrors.insert(mirrors.begin(), wrong.base_url());

  auto result = fetch(test::entry_for(kTargetPath, kTargetContent), mirrors);
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(*result, test::sha256_hex(kTargetContent));
  EXPECT_EQ(test::read_file_text(folder() / "big.iwd"), kTargetContent);
  EXPECT_FALSE(fs::exists(folder() / "big.iwd.part"));
  // The good mirror was asked to resume, then for the whole file.
  auto asked = server.requests_for(kTargetPath);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].range, "bytes=40-");
  EXPECT_EQ(asked[1].range, std::nullopt);
  EXPECT_THAT(test::read_file_text(profile.data_dir() / "launcher.log"),
              HasSubstr("resumed " + kTargetPath +
                        " failed verification, fetching it again from the start"));
}

INSTANTIATE_TEST_SUITE_P(DownloadSafety, PoisonedResume,
                         ::testing::Values(ResumeCase{"FirstMirrorSentWrongBytes", true, ""},
                                           ResumeCase{"PartialOfAnOlderVersion", false,
                                                      test::file_content(40, 9)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only once per file: a mirror that keeps sending the wrong file still fails it.
TEST_F(DownloadSafety, StartingOverHappensOncePerFile) {
  test::write_file(folder() / "big.iwd.part", test::file_content(40, 9));
  server.put(kTargetPath, test::file_content(100, 5));
  auto result = fetch(test::entry_for(kTargetPath, kTargetContent), {server.base_url()});
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().to_string(), HasSubstr("does not match the file list"));
  EXPECT_EQ(server.requests_for(kTargetPath).size(), 2u);
  EXPECT_FALSE(fs::exists(folder() / "big.iwd.part"));
}

// One writer per folder: a second run in the same game folder touches nothing and fails each of
// its files with the reason; the first run is unharmed.
TEST_F(DownloadSafety, SecondRunInTheSameFolderFailsAtOnce) {
  server.put(kTargetPath, kTargetContent);
  const std::string other = "mods/zenthor/other.iwd";
  server.put(other, test::file_content(50, 3));
  server.hold_answers();
  start_download_run(DownloadRequest{.jobs = {test::entry_for(kTargetPath, kTargetContent)},
                                     .mirrors = {server.base_url()},
                                     .dest_dir = dest,
                                     .workers = 1},
                     std::move(channel.first), cancel);
  ASSERT_TRUE(server.wait_until_held(1));

  auto [sender, receiver] = make_channel<DownloadEvent>();
  start_download_run(DownloadRequest{.jobs = {test::entry_for(kTargetPath, kTargetContent),
                                              test::entry_for(other, test::file_content(50, 3))},
                                     .mirrors = {server.base_url()},
                                     .dest_dir = dest,
                                     .workers = 2},
                     std::move(sender), cancel);
  std::vector<DownloadEvent> second;
  ASSERT_TRUE(test::receive_until_disconnected(receiver, second));
  server.release_answers();

  auto failed = only<DownloadEvent::FileFailed>(second);
  ASSERT_EQ(failed.size(), 2u);
  for (const auto& failure : failed) {
    EXPECT_EQ(failure.message, "another launcher is updating " + dest.string());
  }
  auto finished = only<DownloadEvent::Finished>(second);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].ok, 0u);
  EXPECT_EQ(finished[0].failed, 2u);
  EXPECT_EQ(server.requests_for(other).size(), 0u);

  std::vector<DownloadEvent> first;
  ASSERT_TRUE(test::receive_until_disconnected(channel.second, first));
  EXPECT_EQ(only<DownloadEvent::FileDone>(first).size(), 1u);
  EXPECT_EQ(test::read_file_text(folder() / "big.iwd"), kTargetContent);
  EXPECT_FALSE(is_link(folder()));
}

}  // namespace
}  // namespace zenthor
