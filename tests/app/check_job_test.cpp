// The check job: the file list, the saved list when the host is away, the scan, and every way a
// check can fail. Each failure ends in Failed with its whole chain, gives the hash cache back,
// and "Try again" recovers once the cause is gone.

#include <unistd.h>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/manifest/fetch.hpp"
#include "core/manifest/rules.hpp"
#include "core/workflow/check.hpp"
#include "tests/app/app_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback URL on which nothing listens.
std::string unreachable_url() {
  // Binding to port 0 makes the kernel choose a free loopback port, and getsockname reads that
  // port back. The socket is closed without ever listening, so connections to the port are
  // refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/manifest.json";
}

// offline_date keeps a string of ten bytes or fewer unchanged. A longer string is cut to its first
// ten bytes, unless byte 10 is the second byte of a two-byte UTF-8 character; then the whole
// string is kept. For example, in "2026-12-0é late" the é takes bytes 9 and 10, so nothing is cut.
TEST(OfflineDate, TakesTheFirstTenBytesUnlessThatSplitsACharacter) {
  struct Case {
    std::string built_at;
    std::string date;
  };
  const Case cases[] = {
      {"2026-12-01T10:20:30Z", "2026-12-01"},
      {"2026-12-01 10:20", "2026-12-01"},
      {"2026-12-01", "2026-12-01"},
      {"yesterday", "yesterday"},
      {"", ""},
      {"2026-12-01x", "2026-12-01"},
      {"2026-12-0\xc3\xa9 late", "2026-12-0\xc3\xa9 late"},  // byte 10 inside "é"
      {"2026-12-\xc3\xa9 late", "2026-12-\xc3\xa9"},         // "é" ends at byte 10
  };
  for (const auto& c : cases) {
    EXPECT_EQ(offline_date(c.built_at), c.date) << c.built_at;
  }
}

// Every test here starts with a published list naming one 1000-byte file under mods/zenthor that
// is not on disk. A successful check therefore plans exactly one download.
class CheckJobTest : public AppFixture {
 protected:
  void SetUp() override {
    add_file("mods/zenthor/mod.ff", std::string(1000, 'm'));
    publish();
  }

  // Starts the app with `url`, waits for the check and expects it to fail with `prefix`.
  std::string expect_failure(const std::string& url, const std::string& prefix) {
    // The settings point at the given URL, and settle waits until the check has finished before
    // the failure text is read.
    save_settings([&](Settings& s) { s.manifest_url = url; });
    start();
    EXPECT_TRUE(settle());
    const std::string message = failure();
    EXPECT_TRUE(message.starts_with(prefix)) << message;
    EXPECT_GT(message.size(), prefix.size()) << "the cause follows";
    // Even a failed check gives the hash cache back to the state, so the next check can reuse it.
    EXPECT_TRUE(state().hash_cache.has_value());
    EXPECT_TRUE(logged("check failed: " + message));
    return message;
  }
};

// The saved list is found under the same URL that cannot be reached, so the check goes on offline
// with it. The note shows offline_date of built_at, while the log line keeps the full timestamp.
TEST_F(CheckJobTest, UsesTheSavedListWhenTheHostIsUnreachable) {
  const std::string url = unreachable_url();
  save_manifest_cache(url, manifest_);
  save_settings([&](Settings& s) { s.manifest_url = url; });
  start();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  EXPECT_EQ(ready().offline_note,
            "Could not reach the file host. Using the file list saved on 2026-12-01.");
  EXPECT_EQ(ready().manifest, manifest_);
  EXPECT_TRUE(logged("check: 0 up to date, 1 to download, 0 strays (offline)"));
  // Exactly one host-unreachable line must be logged. It must name the URL and end with the full
  // built_at.
  std::size_t host_lines = 0;
  for (const auto& line : log_lines()) {
    if (!line.starts_with("file host unreachable (")) continue;
    ++host_lines;
    EXPECT_TRUE(line.ends_with("), using the saved list from 2026-12-01T10:20:30Z")) << line;
    EXPECT_NE(line.find(url), std::string::npos) << line;
  }
  EXPECT_EQ(host_lines, 1u);
}

TEST_F(CheckJobTest, AShortBuiltAtIsUsedWholeInTheNote) {
  const std::string url = unreachable_url();
  // "today" is shorter than ten bytes, so offline_date returns it whole.
  manifest_.built_at = "today";
  save_manifest_cache(url, manifest_);
  save_settings([&](Settings& s) { s.manifest_url = url; });
  start();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  EXPECT_EQ(ready().offline_note,
            "Could not reach the file host. Using the file list saved on today.");
}

TEST_F(CheckJobTest, AFetchedListIsSavedForTheNextOfflineStart) {
  save_settings();
  start();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(ready().offline_note.has_value());
  // A fetch that succeeds stores the list under list_source of its URL, which is the key an
  // offline start later looks up.
  EXPECT_EQ(load_manifest_cache(list_source(manifest_url())), manifest_);
  EXPECT_TRUE(logged("check: 0 up to date, 1 to download, 0 strays"));
}

TEST_F(CheckJobTest, UnreachableHostWithoutASavedList) {
  const std::string url = unreachable_url();
  expect_failure(url, "Could not load the file list from " + url + ": ");
}

// The cache is keyed by source. A list saved for manifest_url() is not found for the unreachable
// URL, so the check fails as if nothing had been saved.
TEST_F(CheckJobTest, ASavedListForAnotherUrlIsNotUsed) {
  const std::string url = unreachable_url();
  save_manifest_cache(manifest_url(), manifest_);
  expect_failure(url, "Could not load the file list from " + url + ": ");
}

TEST_F(CheckJobTest, AListBreakingARuleIsRefusedWithTheRule) {
  // Changing fs_game makes check_manifest refuse the list. The failure message must end with that
  // rule's own text.
  manifest_.fs_game = "mods/other";
  const auto rule = check_manifest(manifest_);
  ASSERT_FALSE(rule.has_value());
  // Publishing again makes the host serve the rule-breaking list.
  publish();
  const std::string message =
      expect_failure(manifest_url(), "Could not load the file list from " + manifest_url() + ": ");
  EXPECT_TRUE(message.ends_with(rule.error().to_string())) << message;
}

TEST_F(CheckJobTest, AFailingScanEndsTheCheckAndTryAgainRecovers) {
  // The mod folder reached through a link is refused by the scan.
  const fs::path elsewhere = profile_.root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(game_dir_ / "mods");
  // The mod folder is replaced by a directory link to another place, which the scan refuses.
  fs::create_directory_symlink(elsewhere, game_dir_ / "mods" / "zenthor");
  expect_failure(manifest_url(), "Could not check your files: ");

  fs::remove(game_dir_ / "mods" / "zenthor");
  // Recheck sets the phase to Checking at once, with no frame in between. settle then waits for
  // the new scan.
  app_->apply({UiAction::Recheck{}});
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
}

TEST_F(CheckJobTest, TryAgainLoadsTheListOnceTheHostHasIt) {
  // The host answers 404 for the list. After the failure the next frame waits 1000 ms.
  mirror_.put("manifest.json", MirrorFile{"", MirrorBehaviour::Status, 0, 404});
  expect_failure(manifest_url(), "Could not load the file list from " + manifest_url() + ": ");
  frame();
  EXPECT_EQ(window_.delays.back(), 1000ms);

  // Once the list is published, Try again loads it and the check reaches Ready.
  publish();
  app_->apply({UiAction::Recheck{}});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
}

TEST_F(CheckJobTest, RunCheckHandsTheCacheBackOnEveryPath) {
  // Directly, as the command line runs it.
  HashCache cache;
  // The same bytes are on disk, so the plan counts the file as up to date. run_check runs on the
  // calling thread and saves the changed cache itself. That is why the cache is not dirty and the
  // file on disk holds one entry.
  write_file(game_dir_ / "mods" / "zenthor" / "mod.ff", std::string(1000, 'm'));
  CheckMessage ok = run_check(CheckJob{list_source(manifest_url()), game_dir_, std::move(cache)});
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(ok));
  const auto& outcome = std::get<CheckOutcome>(ok);
  EXPECT_EQ(outcome.plan.up_to_date, 1u);
  EXPECT_TRUE(outcome.hash_cache.entries().contains("mods/zenthor/mod.ff"));
  EXPECT_FALSE(outcome.hash_cache.dirty()) << "a changed cache is saved by the check";
  EXPECT_EQ(HashCache::load(AppPaths::hash_cache_file()).entries().size(), 1u);

  // The cache from the successful run is moved into a run against an unreachable host. The
  // CheckFailure must still carry its entry.
  CheckMessage failed = run_check(CheckJob{list_source(unreachable_url()), game_dir_,
                                           std::move(std::get<CheckOutcome>(ok).hash_cache)});
  ASSERT_TRUE(std::holds_alternative<CheckFailure>(failed));
  EXPECT_TRUE(std::get<CheckFailure>(failed).hash_cache.entries().contains("mods/zenthor/mod.ff"));
}

// When the game folder can be written to, the files go straight into game_dir_ and no read-only
// note is logged.
TEST_F(CheckJobTest, AWritableGameFolderHoldsTheFilesWithoutANote) {
  save_settings();
  start();
  ASSERT_TRUE(settle());
  EXPECT_EQ(log_count("game folder is read-only"), 0u);
  EXPECT_EQ(state().files_root, game_dir_);
}

}  // namespace
}  // namespace zenthor::test
