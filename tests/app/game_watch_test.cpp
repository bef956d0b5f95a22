// Starting the game from the application and following it frame by frame: the command line,
// the exit texts, and the hide, close and show requests against the manual clock.

#include <csignal>

#include <gtest/gtest.h>

#include "tests/app/app_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits until process `pid` has ended but is not yet reaped (state Z in /proc/{pid}/stat).
bool wait_until_ended_unreaped(long pid) {
  // This polls the real /proc file for up to thirty seconds, because the manual clock does not
  // affect the process.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = read_file_text("/proc/" + std::to_string(pid) + "/stat");
    // The command name in the second field is wrapped in parentheses and may itself contain ')'.
    // The state letter is therefore read two bytes after the last ')'. For example, "1234 (game) Z
    // 1" has ')' at index 10 and 'Z' at index 12.
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') {
      return true;
    }
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

class GameWatchTest : public AppFixture {
 protected:
  // The listed file is also written to disk with the same bytes, so the check finds nothing to
  // download and reaches Ready.
  void SetUp() override {
    add_file("mods/zenthor/mod.ff", std::string(100, 'm'));
    publish();
    write_file(game_dir_ / "mods" / "zenthor" / "mod.ff", std::string(100, 'm'));
  }

  // Ready with nothing to download, the game behaving as told.
  void start_ready(AfterLaunch after, StandInBehaviour behaviour,
                   const std::function<void(Settings&)>& edit = {}) {
    install_stand_in_game(game_dir_, behaviour);
    save_settings([&](Settings& s) {
      s.set_after_launch(after);
      if (edit) edit(s);
    });
    start();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  }

  bool run_until_game_ends() {
    return run_until([&] { return !state().game.game_running(); });
  }
};

TEST_F(GameWatchTest, PlayStartsTheGameWithTheExactCommandLine) {
  start_ready(AfterLaunch::Stay, {.wait_for_release = true}, [](Settings& s) {
    s.player_name = "Player One";
    // A server override made only of spaces counts as blank.
    s.server_override = "   ";  // blank: the list's server is used
    s.extra_launch_args = {"+set", "cl_maxpackets", "100"};
    // The words of extra_args_text, split on whitespace, follow extra_launch_args in the command
    // line. This gives the trailing +set cl_maxpackets 100 +set r_fullscreen 0.
    s.extra_args_text = " +set  r_fullscreen 0 ";
  });
  app_->apply({UiAction::Play{}});
  EXPECT_TRUE(state().game.game_running());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>()) << "playing keeps the phase";
  EXPECT_EQ(status_text(), "Game started, connecting to 127.0.0.1:28960");
  EXPECT_EQ(state().status->colour, StatusColour::Success);
  EXPECT_EQ(log_count("launched game -> 127.0.0.1:28960 (pid " +
                      std::to_string(state().game.process.pid()) + ")"),
            1u);

  auto record = wait_for_stand_in_record(game_dir_);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(fs::canonical(record->working_dir), fs::canonical(game_dir_));
  const std::vector<std::string> expected = {
      "+set", "fs_game",       "mods/zenthor", "+connect", "127.0.0.1:28960", "+name", "Player One",
      "+set", "cl_maxpackets", "100",          "+set",     "r_fullscreen",    "0"};
  EXPECT_EQ(record->args, expected);
  frame();
  // While the game runs a frame waits 500 ms. After it ends the wait returns to 1000 ms.
  EXPECT_EQ(window_.delays.back(), 500ms) << "a held game is looked at twice a second";
  release_stand_in_game(game_dir_);
  ASSERT_TRUE(run_until_game_ends());
  EXPECT_EQ(status_text(), "Game closed");
  EXPECT_EQ(state().status->colour, StatusColour::Success);
  EXPECT_TRUE(logged("game exited (exit code: 0)"));
  frame();
  EXPECT_EQ(window_.delays.back(), 1000ms);
}

TEST_F(GameWatchTest, AServerOverrideIsUsedExactlyAsStored) {
  start_ready(AfterLaunch::Stay, {}, [](Settings& s) { s.server_override = "127.0.0.2:28961"; });
  app_->apply({UiAction::Play{}});
  auto record = wait_for_stand_in_record(game_dir_);
  ASSERT_TRUE(record.has_value());
  ASSERT_GE(record->args.size(), 5u);
  EXPECT_EQ(record->args[4], "127.0.0.2:28961");
  EXPECT_EQ(status_text(), "Game started, connecting to 127.0.0.2:28961");
}

TEST_F(GameWatchTest, ExitStatusTexts) {
  struct Case {
    StandInBehaviour behaviour;
    std::string status;
    std::string log;
    StatusColour colour;
  };
  // Exit code 0 gives a green "Game closed". A nonzero code gives a warning that shows the code. A
  // death by SIGSEGV appears as 0x8000000b: the top bit plus 11, the signal's number on Linux.
  const Case cases[] = {
      {{.exit_code = 0}, "Game closed", "game exited (exit code: 0)", StatusColour::Success},
      {{.exit_code = 3},
       "Game closed (exit code: 3)",
       "game exited (exit code: 3)",
       StatusColour::Warning},
      {{.signal = SIGSEGV},
       "Game closed (exit code: 0x8000000b)",
       "game exited (exit code: 0x8000000b)",
       StatusColour::Warning},
  };
  start_ready(AfterLaunch::Stay, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    install_stand_in_game(game_dir_, c.behaviour);
    app_->apply({UiAction::Play{}});
    ASSERT_TRUE(state().game.game_running());
    ASSERT_TRUE(run_until_game_ends());
    EXPECT_EQ(status_text(), c.status);
    EXPECT_EQ(state().status->colour, c.colour);
    EXPECT_TRUE(logged(c.log));
  }
  EXPECT_TRUE(window_.calls.empty()) << "the stay choice never touches the window";
}

TEST_F(GameWatchTest, HideWaitsTwoAndAHalfSecondsAndShowsAgainWhenTheGameEnds) {
  start_ready(AfterLaunch::Hide, {.wait_for_release = true});
  app_->apply({UiAction::Play{}});
  ASSERT_TRUE(wait_for_stand_in_record(game_dir_).has_value());
  frame();
  // While the hide deadline is pending, frames come every 100 ms, so the hide is never far past
  // its time.
  EXPECT_EQ(window_.delays.back(), 100ms) << "a pending deadline keeps frames quick";
  // At 2499 ms nothing happens; the extra millisecond reaches 2500 ms exactly, which is enough to
  // hide.
  clock_.advance(2499ms);
  frame();
  EXPECT_EQ(window_.count("hide"), 0u);
  clock_.advance(1ms);
  frame();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"hide"});
  EXPECT_TRUE(state().game.hidden_for_game);
  // Hiding clears the deadline and marks the launcher as hidden for the game, so later frames wait
  // 500 ms and never hide twice.
  EXPECT_FALSE(state().game.hide_deadline.has_value());
  EXPECT_TRUE(logged("hiding the launcher while the game runs"));
  frame();
  EXPECT_EQ(window_.delays.back(), 500ms);

  release_stand_in_game(game_dir_);
  ASSERT_TRUE(run_until_game_ends());
  // The end and the show request are handled in the same frame.
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"hide", "show", "restore_and_focus"}));
  EXPECT_FALSE(state().game.hidden_for_game);
  EXPECT_FALSE(state().game.show_request);
  EXPECT_EQ(status_text(), "Game closed");
  EXPECT_TRUE(logged("game closed, showing the launcher again"));
}

TEST_F(GameWatchTest, AGameThatEndsWithinTheHideDelayIsNeverHidden) {
  start_ready(AfterLaunch::Hide, {.exit_code = 0});
  app_->apply({UiAction::Play{}});
  ASSERT_TRUE(run_until_game_ends());
  // The game ended before its deadline, and the deadline was cleared with it. Frames well past 2.5
  // s therefore neither hide nor ask to show.
  EXPECT_FALSE(state().game.hide_deadline.has_value());
  clock_.advance(3s);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_FALSE(state().game.show_request);
  EXPECT_EQ(log_count("hiding the launcher"), 0u);
}

TEST_F(GameWatchTest, TheGameEndingInTheFrameTheHideDeadlinePassesIsNotHidden) {
  start_ready(AfterLaunch::Hide, {.exit_code = 0});
  app_->apply({UiAction::Play{}});
  // No frame runs until the game has ended (a zombie waiting to be reaped); the first one is
  // already past the deadline.
  ASSERT_TRUE(wait_until_ended_unreaped(state().game.process.pid()));
  clock_.advance(3s);
  frame();
  EXPECT_FALSE(state().game.game_running());
  EXPECT_TRUE(window_.calls.empty());
}

// The close deadline is 1500 ms after the start, whether or not the game is still running. At 1499
// ms frames still poll every 100 ms, at 1500 ms the window is asked to close, and later frames do
// not ask again.
TEST_F(GameWatchTest, CloseClosesOneAndAHalfSecondsAfterTheStartEvenWhenTheGameHasEnded) {
  start_ready(AfterLaunch::Close, {.exit_code = 0});
  app_->apply({UiAction::Play{}});
  ASSERT_TRUE(run_until_game_ends());
  EXPECT_EQ(status_text(), "Game closed");
  EXPECT_TRUE(window_.calls.empty());
  clock_.advance(1499ms);
  frame();
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_EQ(window_.delays.back(), 100ms);
  clock_.advance(1ms);
  frame();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"close"});
  frame();
  EXPECT_EQ(window_.count("close"), 1u);
}

TEST_F(GameWatchTest, CloseDoesNotWaitForARunningGame) {
  start_ready(AfterLaunch::Close, {.wait_for_release = true});
  app_->apply({UiAction::Play{}});
  // Closing the launcher leaves the held game running; the test then releases it and waits for the
  // end.
  clock_.advance(1500ms);
  frame();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"close"});
  EXPECT_TRUE(state().game.game_running()) << "the game is not affected";
  release_stand_in_game(game_dir_);
  ASSERT_TRUE(run_until_game_ends());
}

TEST_F(GameWatchTest, AGameThatCannotStartChangesNothingElse) {
  start_ready(AfterLaunch::Hide, {});
  // The game executable is replaced by a file with only read and write permission, so starting it
  // fails with permission denied. The message carries the command line that was attempted.
  write_file(game_dir_ / "iw3mp.exe", "not a program\n");
  fs::permissions(game_dir_ / "iw3mp.exe", fs::perms::owner_read | fs::perms::owner_write);

  app_->apply({UiAction::Play{}});
  const std::string expected_error = "start " + (game_dir_ / "iw3mp.exe").string() +
                                     " +set fs_game mods/zenthor +connect 127.0.0.1:28960: " +
                                     std::make_error_code(std::errc::permission_denied).message();
  EXPECT_EQ(status_text(), "Could not start the game: " + expected_error);
  EXPECT_EQ(state().status->colour, StatusColour::Error);
  EXPECT_TRUE(logged("launch failed: " + expected_error));
  EXPECT_FALSE(state().game.game_running());
  // The failed start leaves no hide deadline, so the Hide choice never acts, and the phase stays
  // Ready.
  EXPECT_FALSE(state().game.hide_deadline.has_value());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
}

TEST_F(GameWatchTest, AListWithAnotherModFolderCannotBeLaunched) {
  start_ready(AfterLaunch::Stay, {});
  Manifest other = ready().manifest;
  other.fs_game = "mods/Zenthor";
  app_->play(other);
  EXPECT_EQ(status_text(),
            "Could not start the game: only the VELMORA mods/zenthor folder is supported");
  EXPECT_FALSE(state().game.game_running());
  EXPECT_FALSE(read_stand_in_record(game_dir_).has_value());
}

TEST_F(GameWatchTest, ANewGameReplacesTheHeldOneWithoutStoppingIt) {
  start_ready(AfterLaunch::Stay, {.wait_for_release = true});
  app_->apply({UiAction::Play{}});
  // A second play replaces the tracked process with a new one. Signal 0 delivers nothing and only
  // reports that the first pid still exists.
  const long first = state().game.process.pid();
  ASSERT_TRUE(wait_for_stand_in_record(game_dir_).has_value());
  app_->play(ready().manifest);
  EXPECT_NE(state().game.process.pid(), first);
  EXPECT_EQ(::kill(static_cast<pid_t>(first), 0), 0) << "the first game still runs";
  release_stand_in_game(game_dir_);
  ASSERT_TRUE(run_until_game_ends());
  // Reaped or not, the first game must end before the folder it polls goes away.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // A zombie still answers signal 0, so the loop also stops when its stat text shows the Z state.
  // The loop gives up after thirty seconds.
  while (::kill(static_cast<pid_t>(first), 0) == 0 &&
         read_file_text("/proc/" + std::to_string(first) + "/stat").find(") Z") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the first game saw the release too";
}

}  // namespace
}  // namespace zenthor::test
