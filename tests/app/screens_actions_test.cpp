/*
 * Checks what the main screen records when its items are clicked in a headless draw, and what
 * happens once those actions are carried out. Each test puts the app into a phase with set_ready
 * and a chosen manifest and plan. click_on lets the layout settle, clears the recorded actions,
 * clicks and returns what one click recorded. apply then runs those actions as the frame loop
 * would, so that settings are saved and logged. Drawing alone never changes state.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

using ScreenActions = MainScreenFixture;

// One required download, one optional map, one stray and three current files, so the Ready screen
// shows the download, extra-maps and stray buttons; the single stray gives the label "Move 1 file
// aside".
SyncPlan plan_with_everything() {
  SyncPlan plan;
  plan.to_download = {listed("mods/zenthor/z.iwd", 2'000)};
  plan.optional_to_download = {listed("usermaps/mp_x/mp_x.ff", 1'000, true)};
  plan.strays = {"mods/zenthor/stray.iwd"};
  plan.up_to_date = 3;
  return plan;
}

// Two links share the label "Discord" but not the URL, so a test can tell whether a link button is
// bound to its own entry or found by its label.
Manifest manifest_with_links() {
  Manifest manifest = sample_manifest();
  manifest.links = {{"Discord", "https://example.org/d"}, {"Discord", "https://example.org/e"}};
  return manifest;
}

TEST_F(ScreenActions, EachButtonRecordsItsAction) {
  struct Case {
    std::string label;
    UiAction expected;
  };
  const Case cases[] = {
      {"DOWNLOAD & PLAY", {UiAction::Download{true}}},
      {"Download only", {UiAction::Download{false}}},
      {"Play without updating", {UiAction::Play{}}},
      {"Re-check", {UiAction::Recheck{}}},
      {"Download extra maps", {UiAction::DownloadExtraMaps{}}},
      {"Move 1 file aside", {UiAction::MoveStraysAside{}}},
      {"Copy address", {UiAction::Copy{"127.0.0.1:28960"}}},
  };
  set_ready(manifest_with_links(), plan_with_everything());
  // click_on clears earlier actions, so each click must record exactly its one action.
  for (const Case& c : cases) {
    EXPECT_EQ(click_on(c.label), std::vector<UiAction>{c.expected}) << c.label;
  }
}

TEST_F(ScreenActions, LinkButtonsOpenTheirOwnUrlEvenWithTheSameLabel) {
  set_ready(manifest_with_links(), plan_with_everything());
  screen_text();
  std::vector<ProbedItem> links;
  // Clicking by label cannot pick between two items of the same name, so both are collected and
  // the second is clicked at its centre.
  for (const ProbedItem& i : items()) {
    if (i.label == "Discord") links.push_back(i);
  }
  ASSERT_EQ(links.size(), 2u);
  // Click the second one by position.
  const ImVec2 centre((links[1].min.x + links[1].max.x) / 2, (links[1].min.y + links[1].max.y) / 2);
  actions_.clear();
  runner_.move_mouse(centre);
  // The press and the release are drawn as separate frames because the button reports its click
  // when the mouse is let go over it.
  runner_.set_mouse_down(true);
  draw([this] { draw_screen(); });
  runner_.set_mouse_down(false);
  draw([this] { draw_screen(); });
  EXPECT_EQ(actions_, std::vector<UiAction>{UiAction{UiAction::OpenLink{"https://example.org/e"}}});
}

TEST_F(ScreenActions, PlayWhenNothingIsMissing) {
  SyncPlan plan;
  plan.up_to_date = 2;
  // With nothing to download, the main button reads PLAY and not DOWNLOAD & PLAY.
  set_ready(sample_manifest(), plan);
  EXPECT_EQ(click_on("PLAY"), std::vector<UiAction>{UiAction{UiAction::Play{}}});
}

TEST_F(ScreenActions, OpenSettingsAndTryAgain) {
  EXPECT_EQ(click_on("Open Settings"), std::vector<UiAction>{UiAction{UiAction::OpenSettings{}}});
  set_failed("broken");
  EXPECT_EQ(click_on("Try again"), std::vector<UiAction>{UiAction{UiAction::Recheck{}}});
}

TEST_F(ScreenActions, WhileAGameRunsEveryPlayRowButtonIsVisibleButDisabled) {
  set_ready(manifest_with_links(), plan_with_everything());
  // While a game is held, the play-row buttons are still drawn but disabled, so clicking them
  // records nothing; the after-launch bar and its prompt are left out.
  hold_game();
  const std::string text = screen_text();
  for (const char* label :
       {"DOWNLOAD & PLAY", "Download only", "Play without updating", "Re-check"}) {
    ASSERT_TRUE(has_item(label)) << label;
    EXPECT_FALSE(item(label).enabled) << label;
    EXPECT_TRUE(click_on(label).empty()) << label;
  }
  EXPECT_TRUE(in_order(text, {"Game running"}));
  EXPECT_EQ(text.find("When the game starts:"), std::string::npos);
  EXPECT_FALSE(has_item("after_launch_bar"));
}

TEST_F(ScreenActions, TheRunningGameHintFollowsTheAfterLaunchChoice) {
  SyncPlan plan;
  plan.up_to_date = 1;
  set_ready(sample_manifest(), plan);
  hold_game();

  state().settings.after_launch = AfterLaunch::Hide;
  // The deadline is 2.5 s ahead, so the hint says the launcher hides in a moment; after 3 s it has
  // passed and the hint changes.
  state().game.hide_deadline = clock_.now() + std::chrono::milliseconds(2500);
  EXPECT_TRUE(in_order(screen_text(), {"Game running",
                                       "The launcher hides in a moment and comes "
                                       "back when the game closes."}));
  clock_.advance(std::chrono::seconds(3));  // the deadline has passed
  EXPECT_TRUE(
      in_order(screen_text(), {"Game running", "The launcher comes back when the game closes."}));
  state().game.hide_deadline.reset();  // hidden and shown again
  EXPECT_TRUE(
      in_order(screen_text(), {"Game running", "The launcher comes back when the game closes."}));

  // With Stay or Close, a pending close deadline does not change the hint.
  for (AfterLaunch choice : {AfterLaunch::Stay, AfterLaunch::Close}) {
    state().settings.after_launch = choice;
    state().game.close_deadline = clock_.now() + std::chrono::milliseconds(1500);
    EXPECT_TRUE(in_order(screen_text(), {"Game running",
                                         "The launcher stays open; quit the game "
                                         "to launch again."}));
  }
}

TEST_F(ScreenActions, PickingAnAfterLaunchChoiceSavesAndLogsIt) {
  SyncPlan plan;
  plan.up_to_date = 1;
  set_ready(sample_manifest(), plan);
  // A fresh profile starts at Hide. Opening the bar records nothing, and the pick only records
  // SetAfterLaunch.
  ASSERT_EQ(state().settings.after_launch, AfterLaunch::Hide);
  EXPECT_TRUE(click_on("after_launch_bar").empty());
  const auto picked = click_on("Close the launcher");
  EXPECT_EQ(picked, std::vector{UiAction{UiAction::SetAfterLaunch{AfterLaunch::Close}}});
  EXPECT_EQ(state().settings.after_launch, AfterLaunch::Hide) << "nothing changes while drawing";
  // Applying the action sets after_launch and close_after_launch together, saves both and logs the
  // choice.
  apply(picked);
  EXPECT_EQ(state().settings.after_launch, AfterLaunch::Close);
  EXPECT_TRUE(state().settings.close_after_launch);
  const Settings saved = Settings::load();
  EXPECT_EQ(saved.after_launch, AfterLaunch::Close);
  EXPECT_TRUE(saved.close_after_launch);
  EXPECT_NE(read_file_text(AppPaths::log_file()).find("after launch: Close"), std::string::npos);
  EXPECT_TRUE(in_order(screen_text(), {"When the game starts:", "Close the launcher"}));

  click_on("after_launch_bar");
  apply(click_on("Keep the launcher open"));
  EXPECT_EQ(Settings::load().after_launch, AfterLaunch::Stay);
  EXPECT_FALSE(Settings::load().close_after_launch);
  EXPECT_NE(read_file_text(AppPaths::log_file()).find("after launch: Stay"), std::string::npos);
}

TEST_F(ScreenActions, TheExtraMapsCheckboxSavesTheSettingAtOnce) {
  set_ready(sample_manifest(), plan_with_everything());
  ASSERT_FALSE(state().settings.include_extra_maps);
  // The checkbox records the toggled value. It is saved only on apply, and a second click and
  // apply turns it off again.
  const auto checked = click_on("Keep extra maps updated with the rest");
  EXPECT_EQ(checked, std::vector{UiAction{UiAction::SetIncludeExtraMaps{true}}});
  EXPECT_FALSE(Settings::load().include_extra_maps) << "nothing is saved while drawing";
  apply(checked);
  EXPECT_TRUE(state().settings.include_extra_maps);
  EXPECT_TRUE(Settings::load().include_extra_maps);
  apply(click_on("Keep extra maps updated with the rest"));
  EXPECT_FALSE(Settings::load().include_extra_maps);
}

}  // namespace
}  // namespace zenthor::test
