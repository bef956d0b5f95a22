// The whole road without a window: a game folder, a file host on loopback and the stand-in
// game. Start, check, download, play, the game ends.

#include <gtest/gtest.h>

#include "tests/app/app_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

class EndToEndTest : public AppFixture {};

TEST_F(EndToEndTest, FromStartToGameClosed) {
  add_file("mods/zenthor/zenthor.iwd", std::string(300000, 'z'));
  add_file("mods/zenthor/mod.ff", std::string(20000, 'm'));
  add_file("usermaps/mp_velmora/mp_velmora.ff", std::string(50000, 'v'));
  publish();
  install_stand_in_game(game_dir_, {.wait_for_release = true});
  save_settings([](Settings& s) {
    s.player_name = "Player One";
    s.set_after_launch(AfterLaunch::Hide);
  });

  start();
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  ASSERT_EQ(ready().plan.to_download.size(), 3u);
  // The plan puts zenthor.iwd first among the three downloads.
  EXPECT_EQ(ready().plan.to_download.front().path, "mods/zenthor/zenthor.iwd");

  // With play_after false the download ends without starting the game. The status then reports the
  // three files.
  app_->apply({UiAction::Download{.play_after = false}});
  ASSERT_TRUE(state().phase.is<AppPhase::Downloading>());
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  EXPECT_EQ(status_text(), "3 files updated");
  // After the download a new check runs; settle waits for it, and it must find all three files up
  // to date.
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  EXPECT_TRUE(ready().plan.to_download.empty());
  EXPECT_EQ(ready().plan.up_to_date, 3u);
  EXPECT_EQ(read_file_text(game_dir_ / "usermaps" / "mp_velmora" / "mp_velmora.ff"),
            std::string(50000, 'v'));

  app_->apply({UiAction::Play{}});
  EXPECT_EQ(status_text(), "Game started, connecting to 127.0.0.1:28960");
  auto record = wait_for_stand_in_record(game_dir_);
  ASSERT_TRUE(record.has_value());
  // The command line order is fs_game, then +connect to the list's server, then +name.
  const std::vector<std::string> expected = {
      "+set", "fs_game", "mods/zenthor", "+connect", "127.0.0.1:28960", "+name", "Player One"};
  EXPECT_EQ(record->args, expected);
  EXPECT_EQ(fs::canonical(record->working_dir), fs::canonical(game_dir_));

  // Advancing the manual clock by 2500 ms reaches the hide deadline, so the next frame hides the
  // window.
  clock_.advance(std::chrono::milliseconds(2500));
  frame();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"hide"});

  release_stand_in_game(game_dir_);
  // Once the game ends the launcher shows itself again and takes focus. The hash cache stays in
  // the state.
  ASSERT_TRUE(run_until([&] { return !state().game.game_running(); }));
  EXPECT_EQ(status_text(), "Game closed");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"hide", "show", "restore_and_focus"}));
  EXPECT_TRUE(state().hash_cache.has_value());
}

}  // namespace
}  // namespace zenthor::test
