// Clicks whose press and release reach the launcher together (a touchpad tap, a synthetic click)
// are fed to ImGui one transition per frame, so that none is lost.

#include "app/core/button_feed.hpp"

#include <imgui.h>

#include <array>

#include <gtest/gtest.h>

#include "tests/support/imgui_frame_runner.hpp"

namespace zenthor::test {
namespace {

class ButtonFeedTest : public ::testing::Test {
 protected:
  // One frame with a single button; the mouse rests over it once its place is known.
  void frame(bool mouse_down) {
    runner_.set_mouse_down(mouse_down);
    runner_.frame([&] {
      if (ImGui::Button("Play", ImVec2(120, 40))) ++clicks_;
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      over_button_ = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
    });
    runner_.move_mouse(over_button_);
  }

  // Feeds the recorded transitions frame by frame, as the window does, until none wait; returns
  // how many frames that took.
  int feed_all() {
    int frames = 0;
    bool more = true;
    while (more && frames < 100) {
      std::array<bool, ButtonFeed::kButtons> down{};
      more = feed_.feed(down);
      frame(down[0]);
      ++frames;
    }
    return frames;
  }

  ImGuiFrameRunner runner_;
  ButtonFeed feed_;
  int clicks_ = 0;
  ImVec2 over_button_{-1000, -1000};
};

TEST_F(ButtonFeedTest, APressAndReleaseReportedTogetherClickInTheNextFrameWithoutAPause) {
  frame(false);
  frame(false);  // the mouse is over the button now

  // Handed to ImGui as one frame's state, the press never shows: that click would be lost.
  frame(false);
  EXPECT_EQ(clicks_, 0);

  feed_.record(0, true);
  feed_.record(0, false);
  EXPECT_EQ(feed_all(), 2) << "the press in one frame, the release in the very next";
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonFeedTest, EveryClickOfABatchCountsAndStrayReleasesAreSkipped) {
  frame(false);
  frame(false);
  feed_.record(0, false);  // a release whose press happened outside the window
  feed_.record(0, true);
  feed_.record(0, false);
  feed_.record(7, true);  // a button ImGui does not know
  feed_.record(0, true);
  feed_.record(0, false);
  EXPECT_EQ(feed_all(), 4);
  EXPECT_EQ(clicks_, 2);
}

TEST(ButtonFeed, KeepsEachButtonsStateAcrossFrames) {
  ButtonFeed feed;
  std::array<bool, ButtonFeed::kButtons> down{};
  feed.record(1, true);
  EXPECT_FALSE(feed.feed(down));
  EXPECT_TRUE(down[1]);
  EXPECT_FALSE(down[0]);
  EXPECT_FALSE(feed.feed(down));  // nothing new: the right button stays down
  EXPECT_TRUE(down[1]);
  feed.record(1, false);
  EXPECT_FALSE(feed.feed(down));
  EXPECT_FALSE(down[1]);
}

}  // namespace
}  // namespace zenthor::test
