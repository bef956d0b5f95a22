/*
 * Tests the window frame around the screens. It covers the header layout and logo size at two
 * heights, the settings toggle, the footer's status line and height, the sliding settings panel,
 * the frame pace the app asks for, and that nothing overflows at the smallest window. WindowFrame
 * draws whole frames through draw_screens and keeps the ScreensOutcome, whose redraw_soon and
 * animating flags drive pacing. paced_frame runs one full cycle (run_frame_logic, draw, end_frame)
 * and reads the shortest delay the fake window was asked for. SmallestWindow combines ImGui's own
 * window content sizes with the draw-data check for vertices past a clip edge.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/screens/footer.hpp"
#include "app/screens/header.hpp"
#include "app/screens/window_frame.hpp"
#include "tests/app/screens_app_fixture.hpp"
#include "tests/app/screens_draw_data.hpp"

namespace zenthor::test {
namespace {

class WindowFrame : public MainScreenFixture {
 protected:
  // Draws at a 920 by 720 display.
  WindowFrame() : MainScreenFixture(ImVec2(920, 720)) {}

  // One frame of the whole window; keeps the outcome.
  ScreensOutcome whole_frame() {
    // Items are cleared here as draw would do, because bare_frame bypasses ScreenFixture::draw.
    items_.clear();
    ScreensOutcome outcome;
    // The outcome is captured from inside the frame, because draw_screens returns it there.
    runner_.bare_frame([&] { outcome = draw_screens(*app_); });
    return outcome;
  }

  // Windows whose content is wider than the room they have (something did not wrap).
  std::string overflowing_windows() {
    std::string names;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      // Skips windows not drawn this frame, since their sizes are left over from an earlier frame.
      if (!window->WasActive || window->Hidden) continue;
      const float room = window->ContentRegionRect.GetWidth();
      // One point of slack absorbs rounding. Anything wider means a line did not wrap.
      if (window->ContentSize.x > room + 1.0f) {
        names += std::string(window->Name) + " (" + std::to_string(window->ContentSize.x) + " > " +
                 std::to_string(room) + ") ";
      }
    }
    return names;
  }
};

// The switch is at exactly 640: 639 gives 150 and 640 gives 196.
TEST(HeaderHeight, Is150BelowSixHundredFortyPointsAnd196From) {
  EXPECT_EQ(header_height(639.0f), 150.0f);
  EXPECT_EQ(header_height(640.0f), 196.0f);
  EXPECT_EQ(header_height(920.0f), 196.0f);
}

TEST_F(WindowFrame, HeaderShowsTitleLogoAndTheSettingsToggle) {
  struct Case {
    float height;
    float logo;
  };
  // In both cases the logo is 26 points smaller than the header (196 to 170, 150 to 124), 8 points
  // from the top, and centred on x = 460, half of 920.
  for (const Case c : {Case{196.0f, 170.0f}, Case{150.0f, 124.0f}}) {
    std::optional<UiAction> action;
    const auto header = [&] { draw_header(*app_, ImVec2(0, 0), ImVec2(920, c.height), action); };
    EXPECT_TRUE(in_order(draw(header), {"ZENTHOR LAUNCHER", "Settings"}));
    const TexturedExtent logo = textured_extent(theme_textures().logo);
    EXPECT_NEAR(logo.max.x - logo.min.x, c.logo, 0.01f) << c.height;
    EXPECT_NEAR(logo.max.y - logo.min.y, c.logo, 0.01f) << c.height;
    EXPECT_NEAR(logo.min.y, 8.0f, 0.01f);
    EXPECT_NEAR((logo.min.x + logo.max.x) / 2, 460.0f, 0.51f) << "centred";
    const ProbedItem toggle = item("Settings");
    // The toggle is 100 by 30 and 12 from the top. Its left edge is 116 from the right, which
    // leaves 16 points of margin on the right.
    EXPECT_NEAR(toggle.min.x, 920.0f - 116.0f, 0.01f);
    EXPECT_NEAR(toggle.min.y, 12.0f, 0.01f);
    EXPECT_NEAR(toggle.max.x - toggle.min.x, 100.0f, 0.01f);
    EXPECT_NEAR(toggle.max.y - toggle.min.y, 30.0f, 0.01f);
  }
}

// Each click only yields an action, which the test applies itself. The toggle records OpenSettings
// or CloseSettings depending on settings_open.
TEST_F(WindowFrame, TheSettingsToggleOpensAndClosesThePanel) {
  std::optional<UiAction> action;
  const auto header = [&] { draw_header(*app_, ImVec2(0, 0), ImVec2(920, 196), action); };
  state().settings_open = false;
  click("Settings", header);
  ASSERT_EQ(action, UiAction{UiAction::OpenSettings{}});
  // Applying the action is what flips settings_open; the header only records it.
  app_->apply(*action);
  EXPECT_TRUE(state().settings_open);
  action.reset();
  click("Settings", header);
  ASSERT_EQ(action, UiAction{UiAction::CloseSettings{}});
  app_->apply(*action);
  EXPECT_FALSE(state().settings_open);
}

TEST_F(WindowFrame, FooterShowsTheStatusInItsColourOrASingleSpaceAndTheVersion) {
  const auto footer = [&] { draw_footer(*app_); };
  state().status.reset();
  const float empty_height = footer_height(*app_, 920, 720);
  EXPECT_EQ(draw(footer), "  v0.3.6\n") << "a single space keeps the line";
  state().status = StatusMessage{"Copied 127.0.0.1:28960", StatusColour::Success};
  EXPECT_TRUE(in_order(draw(footer), {"Copied 127.0.0.1:28960", "v0.3.6"}));
  // A one-line status leaves the footer as tall as the empty one.
  EXPECT_EQ(footer_height(*app_, 920, 720), empty_height);
  EXPECT_GE(empty_height, 20.0f);
}

TEST_F(WindowFrame, ALongStatusMessageWrapsInATallerFooter) {
  state().status.reset();
  const float one_line = footer_height(*app_, 720, 560);
  // About thirty path segments make a status long enough to wrap many times at 720 wide.
  std::string chain = "Could not check your files";
  for (int i = 0; i < 30; ++i) chain += ": rescan mods/zenthor/folder_" + std::to_string(i);
  state().status = StatusMessage{chain, StatusColour::Error};
  const float tall = footer_height(*app_, 720, 560);
  EXPECT_GT(tall, one_line);
  EXPECT_LE(tall, 560.0f / 5.0f + 14.0f) << "at most a fifth of the window, then it scrolls";
}

// With the panel closed, a settled frame asks for no redraw. Opening it asks for frames until it
// has slid in. The loop counts those frames and stops at 100, so a slide that never ends fails the
// test instead of hanging.
TEST_F(WindowFrame, TheSettingsPanelSlidesInAndAsksForFramesWhileItMoves) {
  state().settings_open = false;
  whole_frame();
  EXPECT_FALSE(whole_frame().redraw_soon);
  state().settings_open = true;
  EXPECT_TRUE(whole_frame().redraw_soon);
  int frames = 1;
  while (whole_frame().redraw_soon && frames < 100) ++frames;
  EXPECT_GT(frames, 3) << "it slides rather than jumps";
  EXPECT_LT(frames, 30) << "about a fifth of a second at 60 frames a second";
  ImGuiWindow* panel = ImGui::FindWindowByName("##settings_panel");
  ASSERT_NE(panel, nullptr);
  // Fully open, the panel's left edge sits 360 points from the right edge of the 920-wide display.
  EXPECT_NEAR(panel->Pos.x, 920.0f - 360.0f, 0.5f);
}

// The pace the application asks for after one whole frame: the earliest of its requests.
std::chrono::milliseconds paced_frame(LauncherApp& app, FakeWindow& window,
                                      const std::function<ScreensOutcome()>& draw,
                                      std::optional<UiAction> extra_action = {}) {
  // Clears earlier requests so that only this frame's delays count.
  window.delays.clear();
  app.run_frame_logic();
  ScreensOutcome outcome = draw();
  if (extra_action) outcome.action = std::move(extra_action);
  // end_frame takes the action and both flags. The fake window collects each delay it is asked
  // for, and the smallest one is the pace.
  app.end_frame(std::move(outcome.action), outcome.redraw_soon, outcome.animating);
  // Dereferencing the minimum assumes the frame requested at least one delay.
  return *std::min_element(window.delays.begin(), window.delays.end());
}

// A spinner turns at about 30 frames a second while it is on screen; without one the launcher
// keeps its idle pace, and a frame that carried out an action asks for the next one at once.
TEST_F(WindowFrame, SpinnersGetAnimationFramesAndAnActionGetsTheNextFrameAtOnce) {
  using namespace std::chrono_literals;
  const auto draw = [this] { return whole_frame(); };
  state().settings_open = false;
  // The empty loop below draws until the failed screen stops asking for redraws, at most 10
  // frames, so the checks after it see the settled screen.
  set_failed("the mirror is down");
  for (int i = 0; i < 10 && whole_frame().redraw_soon; ++i) {
  }
  EXPECT_FALSE(whole_frame().animating);
  // The idle pace is 1000 ms; the same frame carrying a Copy action asks for 0 ms.
  EXPECT_EQ(paced_frame(*app_, window_, draw), 1000ms);
  EXPECT_EQ(paced_frame(*app_, window_, draw, UiAction{UiAction::Copy{"text"}}), 0ms);

  set_checking();
  EXPECT_TRUE(whole_frame().animating);
  // 33 ms per frame is about 30 frames a second while the spinner shows.
  EXPECT_EQ(paced_frame(*app_, window_, draw), 33ms);
}

// Going from Checking to Ready with two up-to-date files grows the action bar. The first Ready
// frame asks for one redraw, and the frame after it asks for none.
TEST_F(WindowFrame, ThePhaseChangeThatGrowsTheActionBarAsksForOneMoreFrame) {
  state().settings_open = false;
  set_checking();
  whole_frame();
  whole_frame();
  EXPECT_FALSE(whole_frame().redraw_soon);
  SyncPlan plan;
  plan.up_to_date = 2;
  set_ready(sample_manifest(), plan);  // two rows in the bar now
  EXPECT_TRUE(whole_frame().redraw_soon);
  EXPECT_FALSE(whole_frame().redraw_soon);
}

// Very long names, paths, messages and lists at the smallest window with the settings panel
// open: everything wraps or scrolls, nothing runs past a window's edge.
class SmallestWindow : public WindowFrame {
 protected:
  // Shrinks the display to 720 by 560, the smallest size these tests check.
  SmallestWindow() { runner_.set_display_size(ImVec2(720, 560)); }

  void expect_nothing_overflows() {
    for (int i = 0; i < 30; ++i) whole_frame();  // the panel has slid all the way in
    EXPECT_EQ(overflowing_windows(), "");
    EXPECT_EQ(first_right_overflow(), "");
    // Every probed item must end at or before the display's right edge at 720.
    for (const ProbedItem& i : items()) {
      EXPECT_LE(i.max.x, 720.0f) << i.label;
    }
  }
};

// Repeats `word` with a space after each copy, so the result can break between words.
std::string long_text(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += word + " ";
  return text;
}

// Fills every field the Ready screen draws with long or many values: wrapping status, name,
// message and offline note, a 150-character path segment, a 200-character map name, 300 rotation
// maps, 12 links, 41 files to download, a stray with a 180-character name and a million up-to-date
// files.
TEST_F(SmallestWindow, ReadyWithLongEverything) {
  state().settings_open = true;
  state().cod4x_detection_ran = true;
  state().cod4x_detected.reset();
  state().status = StatusMessage{long_text("status", 80), StatusColour::Warning};
  state().settings.server_override = "a-very-long-host-name-for-the-game-server.example.org:28960";
  Manifest manifest = sample_manifest();
  manifest.name = long_text("VELMORA", 12);
  manifest.motd = long_text("Welcome", 60) + std::string(300, 'x');
  for (int i = 0; i < 12; ++i) manifest.links.push_back({"Link number " + std::to_string(i), "u"});
  for (int i = 0; i < 300; ++i) manifest.maps.push_back("mp_map_" + std::to_string(i));
  manifest.extra_maps = {std::string(200, 'm')};
  SyncPlan plan;
  plan.to_download = {listed("usermaps/" + std::string(150, 'p') + "/x.ff", 123'456'789)};
  for (int i = 0; i < 40; ++i)
    plan.to_download.push_back(listed("mods/zenthor/f" + std::to_string(i), 9));
  plan.optional_to_download = {listed("usermaps/mp_o/mp_o.ff", 5, true)};
  plan.strays = {std::string("mods/zenthor/") + std::string(180, 's') + ".iwd"};
  plan.up_to_date = 1'000'000;
  set_ready(manifest, plan, long_text("Could not reach the file host.", 10));
  runner_.bare_frame([&] { draw_screens(*app_); });
  expect_nothing_overflows();
}

// A 5 GB total, one in-flight path with 120- and 160-character segments and one failure, all with
// the panel open.
TEST_F(SmallestWindow, DownloadingWithLongFileNames) {
  state().settings_open = true;
  DownloadProgress& progress = set_downloading(sample_manifest());
  progress.total_bytes = 5'000'000'000;
  progress.file_count = 9;
  progress.in_flight["usermaps/" + std::string(120, 'd') + "/" + std::string(160, 'f') + ".ff"] = {
      1, 2};
  progress.failures = {{"a", "b"}};
  expect_nothing_overflows();
}

TEST_F(SmallestWindow, FailedWithALongMessage) {
  state().settings_open = true;
  // The message ends in 400 characters with no space, which cannot break between words and must
  // still stay inside the window.
  set_failed(long_text("Could not check your files: rescan", 40) + std::string(400, 'e'));
  expect_nothing_overflows();
}

}  // namespace
}  // namespace zenthor::test
