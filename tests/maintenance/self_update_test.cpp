#include "core/maintenance/self_update.hpp"

#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#endif

#include "core/platform/folder_lock.hpp"
#include "core/platform/process_info.hpp"
#include "core/sync/file_hash.hpp"
#include "tests/support/stand_in_game.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

TEST(SelfUpdate, OldExecutableTakesOldBeforeTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/z/launcher.exe", "/opt/z/launcher.old.exe"},
      {"/opt/z/zenthor-launcher", "/opt/z/zenthor-launcher.old"},
      {"/opt/z/VELMORA Zenthor.EXE", "/opt/z/VELMORA Zenthor.old.EXE"},
  };
  for (const auto& [executable, old] : cases) {
    EXPECT_EQ(old_executable_path(executable), fs::path(old)) << executable;
  }
}

// A launcher folder: the running build, the downloaded one in launcher-update.
class SwapTest : public ::testing::Test {
 protected:
  // The new build is a program that ends at once: a script on Linux, the stand-in game's own
  // program on Windows.
  void SetUp() override {
    test::write_file(executable_, "old build");
    if (test::kOnWindows) {
      test::install_stand_in_game(dir_.path() / "stand-in");
      fs::create_directories(downloaded_.parent_path());
      fs::copy_file(dir_.path() / "stand-in" / "iw3mp.exe", downloaded_);
    } else {
      test::write_file(downloaded_, "#!/bin/sh\nexit 0\n");
      fs::permissions(downloaded_, fs::perms::owner_all);
    }
    new_build_ = test::read_file_text(downloaded_);
    expected_ = {new_build_.size(), file_sha256(downloaded_).value()};
  }

  // Nothing moved: the old build in place, the download where it was, no old copy.
  void expect_untouched() const {
    EXPECT_EQ(test::read_file_text(executable_), "old build");
    EXPECT_FALSE(fs::exists(old_executable_path(executable_)));
  }

  test::TempDir dir_;
  std::string new_build_;
  platform::ExpectedFile expected_;  // what the file list said the build is
  fs::path executable_ = dir_.path() / "launcher.exe";
  fs::path downloaded_ = dir_.path() / "launcher-update" / "launcher.exe";
};

TEST_F(SwapTest, SwapsStartsAndRemovesTheEmptiedUpdateFolder) {
  // The download run's writer lock file stays behind in the folder it wrote into.
  test::write_file(downloaded_.parent_path() / platform::kFolderLockFileName, "");
  ASSERT_TRUE(swap_in_update(executable_, downloaded_, expected_));
  EXPECT_EQ(test::read_file_text(old_executable_path(executable_)), "old build");
  EXPECT_EQ(test::read_file_text(executable_), new_build_);
  EXPECT_FALSE(fs::exists(downloaded_.parent_path()));
}

TEST_F(SwapTest, MissingDownloadMovesNothing) {
  fs::remove(downloaded_);
  auto swapped = swap_in_update(executable_, downloaded_, expected_);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().to_string(), "downloaded launcher is missing: " + downloaded_.string());
  expect_untouched();
}

// The build may have been downloaded days before the swap: it is checked again, and one that is
// not what the file list named never takes the launcher's place.
TEST_F(SwapTest, AChangedBuildIsRefusedBeforeAnythingMoves) {
  std::string changed = new_build_;
  changed[changed.size() / 2] ^= 0x20;
  for (const std::string& bytes : {changed, new_build_ + "x"}) {
    test::write_file(downloaded_, bytes);
    auto swapped = swap_in_update(executable_, downloaded_, expected_);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().to_string(),
              "check the downloaded launcher " + downloaded_.string() +
                  ": the file is not the one that was downloaded and verified (its size or "
                  "SHA-256 differs)");
    expect_untouched();
    EXPECT_EQ(test::read_file_text(downloaded_), bytes);
  }
}

TEST_F(SwapTest, AFailedStartPutsBothBuildsBack) {
  test::write_file(downloaded_, "no program");
  expected_ = {10, file_sha256(downloaded_).value()};
  fs::permissions(downloaded_, fs::perms::owner_read | fs::perms::owner_write);
  auto swapped = swap_in_update(executable_, downloaded_, expected_);
  ASSERT_FALSE(swapped);
  EXPECT_TRUE(swapped.error().to_string().starts_with("start " + executable_.string() + ": "))
      << swapped.error().to_string();
  expect_untouched();
  EXPECT_EQ(test::read_file_text(downloaded_), "no program");
}

TEST_F(SwapTest, AFolderInTheOldBuildsPlaceStopsTheFirstMove) {
  test::write_file(old_executable_path(executable_) / "keep", "x");
  auto swapped = swap_in_update(executable_, downloaded_, expected_);
  ASSERT_FALSE(swapped);
  EXPECT_TRUE(swapped.error().to_string().starts_with(
      "move the running launcher aside to " + old_executable_path(executable_).string() + ": "))
      << swapped.error().to_string();
  EXPECT_EQ(test::read_file_text(executable_), "old build");
  EXPECT_TRUE(fs::is_regular_file(downloaded_));
}

TEST_F(SwapTest, AReadOnlyFolderChangesNothingAndNamesTheStep) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a read-only folder needs a bind mount; under Wine, run as root, every folder is writable");
#else
  // Root writes anywhere, so the folder is made read-only by a read-only bind mount in a
  // private mount namespace of a child process; the answer comes back through a pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer = "skip";
    const char* path = dir_.path().c_str();
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
      auto swapped = swap_in_update(executable_, downloaded_, expected_);
      answer = swapped ? "swapped" : swapped.error().to_string();
    }
    [[maybe_unused]] auto written = ::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (answer == "skip") GTEST_SKIP() << "no read-only bind mount allowed here";
  EXPECT_TRUE(answer.starts_with("move the running launcher aside to " +
                                 old_executable_path(executable_).string() + ": "))
      << answer;
  expect_untouched();
  EXPECT_TRUE(fs::is_regular_file(downloaded_));
#endif
}

TEST(SelfUpdateCleanup, RemovesTheOldBuildButNoFolderOfThatName) {
  test::TempDir dir;
  const fs::path executable = dir.path() / "launcher.exe";
  test::write_file(old_executable_path(executable), "old build");
  remove_old_executable(executable);
  EXPECT_FALSE(fs::exists(old_executable_path(executable)));

  fs::create_directories(old_executable_path(executable));
  remove_old_executable(executable);
  EXPECT_TRUE(fs::is_directory(old_executable_path(executable)));
}

}  // namespace
}  // namespace zenthor
