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
#include "tests/support/fake_wine.hpp"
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
  const char* name;
  std::vector<std::string> files;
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
  const auto data_dir = game_data_dir(game);
  ASSERT_TRUE(data_dir);
  for (const std::string& file : GetParam().files) {
    const bool in_data = file.starts_with("data/");
    const fs::path path = (in_data ? *data_dir : game) / file.substr(5);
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
      for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(Cod4xDetect, UnreadableFoldersContributeNothing) {
  EXPECT_EQ(find_cod4x_dll("/nonexistent/zenthor/bin", true), std::nullopt);
  EXPECT_EQ(detect_cod4x("/nonexistent/zenthor/game"), std::nullopt);
}

class RunInstallerTest : public ::testing::Test {
 protected:
  test::TempProfile profile_;
  fs::path installer_ = profile_.root() / "downloads" / "cod4x_setup.exe";
};

TEST_F(RunInstallerTest, StartsAProgramDirectly) {
  fs::path installer = installer_;
  if (test::kOnWindows) {
    test::install_stand_in_game(installer_.parent_path(), {.exit_code = 3});
    installer = installer_.parent_path() / "iw3mp.exe";
  } else {
    test::write_file(installer_, "#!/bin/sh\nexit 3\n");
    fs::permissions(installer_, fs::perms::owner_all);
  }
  auto process = run_installer(installer, profile_.root());
  ASSERT_TRUE(process) << process.error().to_string();
  EXPECT_EQ(wait_for_exit(*process), 3u);
}

TEST_F(RunInstallerTest, FallsBackToTheShellStartAndIsStillWaitedFor) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a fake wine stands in for the shell start; on Windows that is cmd.exe itself");
#else
  test::FakeWine wine(profile_);
  test::write_file(installer_, "not runnable here");  // no execute permission, no "MZ"
  auto process = run_installer(installer_, profile_.root());
  ASSERT_TRUE(process) << process.error().to_string();

  std::optional<std::vector<std::string> > args;
  while (!(args = wine.recorded_args())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string windows_path = "Z:" + installer_.string();
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  EXPECT_EQ(*args, (std::vector<std::string>{"cmd", "/c", "start", "", "/wait", windows_path}));

  auto running = process->try_wait();
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running) << "the shell start must last as long as the installer";
  wine.release();
  EXPECT_EQ(wait_for_exit(*process), 0u);
#endif
}

TEST_F(RunInstallerTest, WithoutWineTheFallbackSaysSo) {
  ZENTHOR_LINUX_ONLY("Windows runs its programs itself, without Wine");
  profile_.set_env("PATH", (profile_.root() / "empty-path").string());
  test::write_file(installer_, "not runnable here");
  auto process = run_installer(installer_, profile_.root());
  ASSERT_FALSE(process);
  const std::string message = process.error().to_string();
  EXPECT_TRUE(message.starts_with("start " + installer_.string() + ": ")) << message;
  EXPECT_NE(message.find("wine"), std::string::npos) << message;
}

}  // namespace
}  // namespace zenthor
