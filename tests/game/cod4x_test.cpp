#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/game/cod4x_detect.hpp"
#include "core/game/cod4x_installer.hpp"
#include "core/game/mod_base.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/file_hash.hpp"
#include "tests/support/fake_wine.hpp"
#ifndef _WIN32
#include "tests/support/file_owner.hpp"
#endif
#include "tests/support/process_exit.hpp"
#include "tests/support/stand_in_game.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

using test::wait_for_exit;

namespace fs = std::filesystem;

// Files to create, relative to "game/" (the game folder) or "data/" (the game data folder).
struct DetectCase {
  // Used as the test name after cleaning, so it must be unique among the cases.
  const char* name;
  // Each entry starts with "game/" or "data/"; an entry ending in "/" names a folder instead of a
  // file.
  std::vector<std::string> files;
  // The name detect_cod4x must report, or nullopt when it must find nothing.
  std::optional<std::string> expected;
};

class Cod4xDetectTest : public ::testing::TestWithParam<DetectCase> {
 protected:
  test::TempProfile profile_;
};

TEST_P(Cod4xDetectTest, ReportsTheFirstMatch) {
  const fs::path game = profile_.root() / "Call of Duty 4";
  fs::create_directories(game);
  // On Linux the game's data folder lives in the Wine prefix the game runs in (here the default
  // ~/.wine); on Windows in the local application data folder the profile redirects.
  if (!test::kOnWindows) fs::create_directories(profile_.home() / ".wine" / "drive_c");
  // Must resolve before any "data/" file can be placed; on Linux it needs the drive_c folder made
  // just above.
  const auto data_dir = game_data_dir(game);
  ASSERT_TRUE(data_dir);
  for (const std::string& file : GetParam().files) {
    const bool in_data = file.starts_with("data/");
    // substr(5) drops the five-character prefix, "game/" or "data/".
    const fs::path path = (in_data ? *data_dir : game) / file.substr(5);
    // A trailing "/" leaves an empty filename, so a folder is made. This is how the "folder named
    // like a dll" case is built.
    if (path.filename() == "") {
      fs::create_directories(path);
    } else {
      test::write_file(path, "x");
    }
  }
  EXPECT_EQ(detect_cod4x(game), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cod4xDetectTest,
    ::testing::Values(
        DetectCase{"nothing", {}, std::nullopt},
        DetectCase{"subfolder form sorts above the plain name",
                   {"data/bin/cod4x_018.dll", "data/bin/cod4x_021/cod4x_021.dll"},
                   "cod4x_021/cod4x_021.dll"},
        DetectCase{"greatest plain name wins",
                   {"data/bin/cod4x_020.dll", "data/bin/cod4x_021.dll", "data/bin/cod4x_019.dll"},
                   "cod4x_021.dll"},
        DetectCase{"own letter case in the game folder", {"game/CoD4X_021.DLL"}, "CoD4X_021.DLL"},
        DetectCase{"cod4x.dll counts", {"game/cod4x.dll"}, "cod4x.dll"},
        DetectCase{"cod4 is too short", {"game/cod4"}, std::nullopt},
        DetectCase{"a cod4x file that is no dll", {"game/cod4x_021.txt"}, std::nullopt},
        DetectCase{"no deeper look in the game folder", {"game/cod4x/cod4x_021.dll"}, std::nullopt},
        DetectCase{"a folder named like a dll is no file", {"game/cod4x_021.dll/"}, std::nullopt},
        DetectCase{"launcher.dll in the data bin", {"data/bin/launcher.dll"}, "bin\\launcher.dll"},
        DetectCase{"data bin dll before launcher.dll",
                   {"data/bin/launcher.dll", "data/bin/cod4x_021.dll"},
                   "cod4x_021.dll"},
        DetectCase{"data bin before the game folder",
                   {"data/bin/launcher.dll", "game/cod4x_022.dll"},
                   "bin\\launcher.dll"},
        DetectCase{
            "miles32 with mss32", {"game/miles32.dll", "game/mss32.dll"}, "mss32.dll loader"},
        DetectCase{"miles32 without mss32", {"game/miles32.dll"}, std::nullopt},
        DetectCase{"game folder dll before the loader",
                   {"game/miles32.dll", "game/mss32.dll", "game/cod4x_021.dll"},
                   "cod4x_021.dll"}),
    [](const ::testing::TestParamInfo<DetectCase>& info) {
      std::string name;
      // Test names allow only letters, digits and underscores; for example, "cod4x.dll counts"
      // becomes "cod4x_dll_counts".
      for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(Cod4xDetect, UnreadableFoldersContributeNothing) {
  // Folders that do not exist give nullopt rather than an error.
  EXPECT_EQ(find_cod4x_dll("/nonexistent/zenthor/bin", true), std::nullopt);
  EXPECT_EQ(detect_cod4x("/nonexistent/zenthor/game"), std::nullopt);
}

class RunInstallerTest : public ::testing::Test {
 protected:
  // What the file list says the installer at `path` is: its size and digest as it is now.
  static platform::ExpectedFile as_downloaded(const fs::path& path) {
    // Taken before any change is made, so a later change makes the recorded size or digest
    // disagree.
    return {fs::file_size(path), file_sha256(path).value()};
  }
  // A program that notes it ran ("ran" beside it) and ends with 3: a script on Linux, the
  // stand-in game on Windows.
  fs::path runnable_installer() {
    if (test::kOnWindows) {
      test::install_stand_in_game(installer_.parent_path(), {.exit_code = 3});
      return installer_.parent_path() / "iw3mp.exe";
    }
    // Writes "ran" next to itself and exits with 3, so the test can tell the program really ran
    // and that its exit code came back.
    test::write_file(installer_, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran\"\nexit 3\n");
    // owner_all replaces every permission bit: the file becomes executable, and group and others
    // may not write it.
    fs::permissions(installer_, fs::perms::owner_all);
    return installer_;
  }
  bool ran() const {
    if (test::kOnWindows) return test::read_stand_in_record(installer_.parent_path()).has_value();
    return fs::exists(installer_.parent_path() / "ran");
  }

  test::TempProfile profile_;
  // Declared after profile_, so it lies inside the temporary profile's root.
  fs::path installer_ = profile_.root() / "downloads" / "cod4x_setup.exe";
};

TEST_F(RunInstallerTest, StartsAProgramDirectly) {
  const fs::path installer = runnable_installer();
  auto running = run_installer(installer, as_downloaded(installer), profile_.root());
  ASSERT_TRUE(running) << running.error().to_string();
  EXPECT_EQ(wait_for_exit(running->process), 3u);
  EXPECT_TRUE(ran());
}

// The file may have been verified days before it is started: it is checked again, and a file
// that is not what the file list named is never started.
TEST_F(RunInstallerTest, AChangedInstallerIsRefusedAndNeverStarted) {
  const struct {
    const char* name;
    void (*change)(const fs::path&);
  } changes[] = {
      {"the same size, one byte other",
       [](const fs::path& file) {
         std::string bytes = test::read_file_text(file);
         // Flips one bit of the middle byte, keeping the size equal, so only the digest can catch
         // it.
         bytes[bytes.size() / 2] ^= 0x20;
         test::write_file(file, bytes);
       }},
      {"a byte longer",
       [](const fs::path& file) { test::write_file(file, test::read_file_text(file) + "\n"); }},
      {"a byte shorter",
       [](const fs::path& file) {
         std::string bytes = test::read_file_text(file);
         bytes.pop_back();
         test::write_file(file, bytes);
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    // Recreated on every pass, so each change starts from an unchanged installer.
    const fs::path installer = runnable_installer();
    // Recorded before the change, as a file list would have recorded it at download time.
    const platform::ExpectedFile expected = as_downloaded(installer);
    change.change(installer);
    auto running = run_installer(installer, expected, profile_.root());
    ASSERT_FALSE(running);
    EXPECT_EQ(running.error().to_string(),
              "start " + installer.string() +
                  ": the file is not the one that was downloaded and verified (its size or "
                  "SHA-256 differs)");
    // Refusal must come before starting, so the program never ran.
    EXPECT_FALSE(ran());
  }
}

// What is checked stays as it was until the installer has ended.
TEST_F(RunInstallerTest, TheCheckedFileIsHeldWhileTheInstallerRuns) {
  fs::path installer = installer_;
  if (test::kOnWindows) {
    test::install_stand_in_game(installer_.parent_path(), {.wait_for_release = true});
    installer = installer_.parent_path() / "iw3mp.exe";
  } else {
    // Runs until told to end; its folder starts open to everyone, as a downloads folder made
    // by an older launcher might be.
    test::write_file(installer_,
                     "#!/bin/sh\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done\n");
    fs::permissions(installer_, fs::perms::owner_all);
    // Opens the folder to everyone, to show below that run_installer narrows it to the owner.
    fs::permissions(installer_.parent_path(), fs::perms::all);
  }
  auto started = run_installer(installer, as_downloaded(installer), profile_.root());
  ASSERT_TRUE(started) << started.error().to_string();
  // Kept in an optional so the hold can be dropped on purpose with reset().
  std::optional<RunningInstaller> running(std::move(*started));
  // True only when the folder opens and the installer inside it can be opened for update.
  const auto writable = [&] {
    auto folder = platform::FolderHandle::open(installer.parent_path());
    return folder && folder->open_file(platform::path_to_utf8(installer.filename()),
                                       platform::FileOpen::Update);
  };
  if (test::kOnWindows) {
    test::release_stand_in_game(installer_.parent_path());
    EXPECT_EQ(wait_for_exit(running->process), 0u);
    // Held as long as the flow keeps it, not only while the program's image is mapped: no one
    // may write it (the handle denies writes).
    EXPECT_FALSE(writable()) << "the installer could be written while it was held";
    // Dropping the RunningInstaller lets go of the file.
    running.reset();
    EXPECT_TRUE(writable()) << "let go once dropped";
  } else {
    // Only the player may change what the path names (the folder is made owner-only).
    EXPECT_EQ(fs::status(installer.parent_path()).permissions(), fs::perms::owner_all);
    // The script loops until this file appears, then exits with 0.
    test::write_file(installer_.parent_path() / "go", "");
    EXPECT_EQ(wait_for_exit(running->process), 0u);
  }
}

TEST_F(RunInstallerTest, AnInstallerOthersMayChangeIsRefused) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY("Windows holds the file with a lock instead of relying on its folder");
#else
  const struct {
    const char* name;
    void (*make)(const fs::path& installer);
  } cases[] = {
      {"a folder of another user",
       [](const fs::path& installer) { test::give_to_another_user(installer.parent_path()); }},
      {"a file of another user",
       [](const fs::path& installer) { test::give_to_another_user(installer); }},
      {"a file its group may write",
       [](const fs::path& installer) {
         fs::permissions(installer, fs::perms::group_write, fs::perm_options::add);
       }},
      {"a link",
       [](const fs::path& installer) {
         fs::rename(installer, installer.string() + ".real");
         fs::create_symlink(installer.string() + ".real", installer);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the downloads folder, including any change of owner from the last case, so each case
    // starts fresh.
    fs::remove_all(installer_.parent_path());
    const fs::path installer = runnable_installer();
    const platform::ExpectedFile expected = as_downloaded(installer);
    c.make(installer);
    auto running = run_installer(installer, expected, profile_.root());
    ASSERT_FALSE(running);
    const std::string message = running.error().to_string();
    EXPECT_TRUE(message.starts_with("start " + installer.string() + ": ")) << message;
    // A link is refused with the platform's link message; every other case is refused with the
    // message about other users.
    EXPECT_TRUE(message.ends_with(std::string(c.name) == "a link"
                                      ? platform::link_refused().message()
                                      : "the file or its folder may be changed by another user"))
        << message;
    EXPECT_FALSE(ran());
  }
#endif
}

TEST_F(RunInstallerTest, FallsBackToTheShellStartAndIsStillWaitedFor) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a fake wine stands in for the shell start; on Windows the shell itself is tried "
      "(platform process tests)");
#else
  // Wine's start takes the path as one argument and converts it itself: characters a command
  // interpreter would act on ("&", "^", "%", "(") reach it as they are.
  for (const char* folder : {"downloads", "R&D", "a^b %PATH% (x86) 100%"}) {
    SCOPED_TRACE(folder);
    test::FakeWine wine(profile_);
    const fs::path installer = profile_.root() / folder / "cod4x_setup.exe";
    // Cannot run directly, so run_installer has to fall back to Wine's start.
    test::write_file(installer, "not runnable here");  // no execute permission, no "MZ"
    auto running = run_installer(installer, as_downloaded(installer), profile_.root());
    ASSERT_TRUE(running) << running.error().to_string();

    std::optional<std::vector<std::string> > args;
    // Polls until the fake Wine has recorded the arguments it was called with.
    while (!(args = wine.recorded_args())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // "/wait" makes start last as long as the installer; "/unix" lets it convert the Linux path
    // itself.
    EXPECT_EQ(*args, (std::vector<std::string>{"start", "/wait", "/unix", installer.string()}));

    auto still = running->process.try_wait();
    ASSERT_TRUE(still);
    // A false value from try_wait means the process is still running.
    EXPECT_FALSE(*still) << "the shell start must last as long as the installer";
    // Lets the fake Wine end, after which the wait returns its exit code 0.
    wine.release();
    EXPECT_EQ(wait_for_exit(running->process), 0u);
  }
#endif
}

TEST_F(RunInstallerTest, WithoutWineTheFallbackSaysSo) {
  ZENTHOR_LINUX_ONLY("Windows runs its programs itself, without Wine");
  // PATH points at a folder that does not exist, so no Wine program can be found for the fallback.
  profile_.set_env("PATH", (profile_.root() / "empty-path").string());
  test::write_file(installer_, "not runnable here");
  auto running = run_installer(installer_, as_downloaded(installer_), profile_.root());
  ASSERT_FALSE(running);
  const std::string message = running.error().to_string();
  EXPECT_TRUE(message.starts_with("start " + installer_.string() + ": ")) << message;
  // The error must name Wine, so the player learns what is missing.
  EXPECT_NE(message.find("wine"), std::string::npos) << message;
}

}  // namespace
}  // namespace zenthor
