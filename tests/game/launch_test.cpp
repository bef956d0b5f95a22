#include "core/game/launch.hpp"

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/settings.hpp"
#include "core/manifest/rules.hpp"
#include "tests/support/process_exit.hpp"
#include "tests/support/stand_in_game.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

using test::wait_for_exit;

namespace fs = std::filesystem;
using test::StandInBehaviour;

class LaunchTest : public ::testing::Test {
 protected:
  // Fills in the one accepted mod folder and a valid server, so each test changes only the field
  // it is about.
  LaunchRequest request(std::vector<std::string> extra = {}) const {
    return LaunchRequest{game_dir_, "mods/zenthor", "127.0.0.1:28960", std::move(extra)};
  }

  test::TempProfile profile_;
  // Must stay declared after profile_, because members are initialised in declaration order and
  // this one reads profile_.root().
  fs::path game_dir_ = profile_.root() / "Call of Duty 4";
};

TEST_F(LaunchTest, StartsTheGameWithTheModTheServerAndThePlayersArgumentsInOrder) {
  test::install_stand_in_game(game_dir_);
  Settings settings;
  settings.player_name = "Player One";
  settings.extra_launch_args = {"+set", "com_hunkmegs", "512"};
  settings.extra_args_text = "  +set   r_fullscreen 0  ";

  // launch_args puts +name and the player name first as one argument, then extra_launch_args, then
  // extra_args_text split on runs of white space, so "  +set   r_fullscreen 0  " gives +set,
  // r_fullscreen, 0.
  auto started = launch_game(request(launch_args(settings)));
  ASSERT_TRUE(started.has_value()) << started.error().to_string();
  EXPECT_GT(started->pid(), 0);
  EXPECT_EQ(wait_for_exit(*started), 0u);

  auto record = test::read_stand_in_record(game_dir_);
  ASSERT_TRUE(record.has_value());
  // Both sides are made canonical, so links or relative forms of the same folder still compare
  // equal.
  EXPECT_EQ(fs::canonical(record->working_dir), fs::canonical(game_dir_));
  const std::vector<std::string> expected = {
      "+set", "fs_game",      "mods/zenthor", "+connect", "127.0.0.1:28960", "+name", "Player One",
      "+set", "com_hunkmegs", "512",          "+set",     "r_fullscreen",    "0"};
  EXPECT_EQ(record->args, expected);
}

TEST_F(LaunchTest, RefusesAnyOtherModFolderBeforeStartingAnything) {
  test::install_stand_in_game(game_dir_);
  // Only the exact lower-case string with a forward slash passes; another case, a trailing slash,
  // a backslash, a leading space and empty text are all refused.
  for (const char* fs_game : {"mods/Zenthor", "MODS/ZENTHOR", "mods/zenthor/", "mods\\zenthor",
                              " mods/zenthor", "mods/other", ""}) {
    SCOPED_TRACE(fs_game);
    LaunchRequest bad = request();
    bad.fs_game = fs_game;
    auto started = launch_game(bad);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().to_string(), "only the VELMORA mods/zenthor folder is supported");
  }
  EXPECT_FALSE(test::read_stand_in_record(game_dir_).has_value());
}

TEST_F(LaunchTest, RefusesABadServerAddressWithTheRuleMessage) {
  test::install_stand_in_game(game_dir_);
  for (const char* server : {"", "127.0.0.1", "host:port", "127.0.0.1:28960 +exec evil.cfg"}) {
    SCOPED_TRACE(server);
    // The launcher must give the same error text as check_server_address, so the expected message
    // comes from the rule itself.
    auto rule = check_server_address(server);
    ASSERT_FALSE(rule.has_value());
    LaunchRequest bad = request();
    bad.server = server;
    auto started = launch_game(bad);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().to_string(), rule.error().to_string());
  }
  EXPECT_FALSE(test::read_stand_in_record(game_dir_).has_value());
}

TEST_F(LaunchTest, RefusesAFolderThatIsNotAGameFolder) {
  fs::create_directories(game_dir_ / "main");  // no iw3mp.exe
  auto started = launch_game(request());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().to_string(),
            game_dir_.string() + " is not a Call of Duty 4 folder (no iw3mp.exe and main/)");
}

TEST_F(LaunchTest, AProgramThatCannotRunFailsWithTheCommandAndTheSystemError) {
  fs::create_directories(game_dir_ / "main");
  test::write_file(game_dir_ / "iw3mp.exe", "not a program\n");
  // Without an execute bit the start fails at the system call.
  fs::permissions(game_dir_ / "iw3mp.exe", fs::perms::owner_read | fs::perms::owner_write);

  auto started = launch_game(request({"+name", "Player One"}));
  ASSERT_FALSE(started.has_value());
  // The error is "start ", the command joined by single spaces with no quoting, so "Player One"
  // appears bare, then ": " and the system message.
  const std::string command =
      "start " + (game_dir_ / "iw3mp.exe").string() +
      " +set fs_game mods/zenthor +connect 127.0.0.1:28960 +name Player One: ";
  if (test::kOnWindows) {
    // Windows names a file that is no program in words of its own.
    EXPECT_TRUE(started.error().to_string().starts_with(command)) << started.error().to_string();
    EXPECT_GT(started.error().to_string().size(), command.size());
  } else {
    EXPECT_EQ(started.error().to_string(),
              command + std::make_error_code(std::errc::permission_denied).message());
  }
}

TEST_F(LaunchTest, AWindowsProgramThatCannotRunDirectlyGoesThroughWine) {
  ZENTHOR_LINUX_ONLY("on Windows the game runs directly, never through a Wine wrapper");
  // A fake "wine" (the stand-in itself) first on PATH records what it was asked to run.
  const fs::path wine_dir = profile_.root() / "wine-bin";
  test::install_stand_in_game(wine_dir);
  fs::rename(wine_dir / "iw3mp.exe", wine_dir / "wine");
  const char* path = std::getenv("PATH");
  // Put first so it is found before any real wine; /usr/bin:/bin stands in when PATH is unset.
  profile_.set_env("PATH", wine_dir.string() + ":" + (path ? path : "/usr/bin:/bin"));

  fs::create_directories(game_dir_ / "main");
  test::write_file(game_dir_ / "iw3mp.exe", std::string("MZ\x90\0\x03", 5));

  auto started = launch_game(request({"+name", "Player One"}));
  ASSERT_TRUE(started.has_value()) << started.error().to_string();
  EXPECT_EQ(wait_for_exit(*started), 0u);
  auto record = test::read_stand_in_record(wine_dir);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(fs::canonical(record->working_dir), fs::canonical(game_dir_));
  // wine gets the full game path as its first argument, followed by the usual arguments, while the
  // working folder stays the game folder.
  const std::vector<std::string> expected = {(game_dir_ / "iw3mp.exe").string(),
                                             "+set",
                                             "fs_game",
                                             "mods/zenthor",
                                             "+connect",
                                             "127.0.0.1:28960",
                                             "+name",
                                             "Player One"};
  EXPECT_EQ(record->args, expected);
}

// The game started through Wine runs in the prefix its data folder was chosen in, whatever
// WINEPREFIX the launcher itself was started with.
TEST_F(LaunchTest, TheGameStartedThroughWineRunsInThePrefixOfItsDataFolder) {
  ZENTHOR_LINUX_ONLY("on Windows the game runs directly, never through a Wine wrapper");
  // A fake "wine" first on PATH writes down the prefix it was given.
  const fs::path wine_dir = profile_.root() / "wine-bin";
  const fs::path seen = profile_.root() / "seen-prefix";
  test::write_file(wine_dir / "wine",
                   "#!/bin/sh\nprintf '%s' \"${WINEPREFIX-unset}\" > '" + seen.string() + "'\n");
  // owner_all gives the script its execute bit.
  fs::permissions(wine_dir / "wine", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  profile_.set_env("PATH", wine_dir.string() + ":" + (path ? path : "/usr/bin:/bin"));

  const fs::path explicit_prefix = profile_.root() / "prefix";
  const fs::path home_prefix = profile_.home() / ".wine";
  const fs::path library = profile_.root() / "SteamLibrary" / "steamapps";
  const fs::path proton_prefix = library / "compatdata" / "7940" / "pfx";
  for (const fs::path& prefix : {explicit_prefix, home_prefix, proton_prefix}) {
    fs::create_directories(prefix / "drive_c");
  }
  struct Case {
    const char* name;
    std::optional<std::string> wineprefix;
    fs::path game_dir;
    std::string expected;
  };
  // An explicit WINEPREFIX is passed on; with none, a game under a Steam library's
  // steamapps/common gets that library's compatdata pfx folder, and any other game gets ~/.wine.
  const Case cases[] = {
      {"WINEPREFIX", explicit_prefix.string(), game_dir_, explicit_prefix.string()},
      {"Steam library", std::nullopt, library / "common" / "Call of Duty 4",
       proton_prefix.string()},
      {"~/.wine", std::nullopt, game_dir_, home_prefix.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // nullopt unsets the variable for the case.
    profile_.set_env("WINEPREFIX", c.wineprefix);
    fs::create_directories(c.game_dir / "main");
    test::write_file(c.game_dir / "iw3mp.exe", std::string("MZ\x90\0\x03", 5));
    // Removing the old record keeps a previous case's prefix from passing this one.
    fs::remove(seen);
    LaunchRequest launch = request();
    launch.game_dir = c.game_dir;
    auto started = launch_game(launch);
    ASSERT_TRUE(started.has_value()) << started.error().to_string();
    EXPECT_EQ(wait_for_exit(*started), 0u);
    EXPECT_EQ(test::read_file_text(seen), c.expected);
  }
}

struct ExitCase {
  StandInBehaviour behaviour;
  std::uint32_t status;
};

TEST_F(LaunchTest, ReportsHowTheGameEnded) {
  std::vector<ExitCase> cases = {
      {{.exit_code = 0}, 0u},
      {{.exit_code = 3}, 3u},
      {{.exit_code = 255}, 255u},
  };
  if (test::kOnWindows) {
    // A crash ends a Windows program with its exception code (here an access violation).
    cases.push_back({{.exit_code = static_cast<int>(0xC0000005u)}, 0xC0000005u});
  } else {
    // A death by signal is reported as 0x80000000 plus the signal number; with SIGSEGV as 11 on
    // Linux that is 0x8000000B, which no exit code from 0 to 255 can match.
    cases.push_back({{.signal = SIGSEGV}, 0x80000000u + SIGSEGV});
#ifdef SIGKILL
    cases.push_back({{.signal = SIGKILL}, 0x80000000u + SIGKILL});
#endif
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    test::install_stand_in_game(game_dir_, c.behaviour);
    auto started = launch_game(request());
    ASSERT_TRUE(started.has_value()) << started.error().to_string();
    EXPECT_EQ(wait_for_exit(*started), c.status);
    EXPECT_FALSE(started->held());
  }
}

TEST_F(LaunchTest, ARunningGameIsReportedAsRunningUntilItEnds) {
  test::install_stand_in_game(game_dir_, {.exit_code = 7, .wait_for_release = true});
  auto started = launch_game(request());
  ASSERT_TRUE(started.has_value()) << started.error().to_string();
  ASSERT_TRUE(test::wait_for_stand_in_record(game_dir_).has_value());
  // The outer value says the check itself worked, and an empty inner value means the game has not
  // ended yet.
  auto running = started->try_wait();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value());
  test::release_stand_in_game(game_dir_);
  EXPECT_EQ(wait_for_exit(*started), 7u);
}

TEST_F(LaunchTest, OpenFolderReportsAFileManagerThatCannotStart) {
  ZENTHOR_LINUX_ONLY(
      "an empty PATH hides xdg-open; Windows starts explorer.exe from its own folder");
  // PATH names only a folder under the profile, so no file manager can be found.
  profile_.set_env("PATH", (profile_.root() / "empty-bin").string());
  auto opened = open_folder(game_dir_);
  ASSERT_FALSE(opened.has_value());
  // The error is "open ", the folder, ": " and the system's no-such-file message.
  EXPECT_EQ(opened.error().to_string(),
            "open " + game_dir_.string() + ": " +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
}  // namespace zenthor
