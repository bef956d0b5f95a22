#pragma once

// A headless screen under test: a real ImGui context with the launcher's theme, fake texture
// handles, the drawn text of each frame and the clickable items the screens reported.

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/item_probe.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"
#include "tests/support/imgui_frame_runner.hpp"

namespace zenthor::test {

class ScreenFixture : public ::testing::Test {
 protected:
  explicit ScreenFixture(ImVec2 display = ImVec2(920, 2400))
      : runner_(display, [] { install_theme(); }) {
    std::intptr_t next = 100;
    make_textures([&next](const Image&) { return reinterpret_cast<ImTextureID>(next++); });
    set_item_probe([this](const ProbedItem& item) { items_.push_back(item); });
  }
  ~ScreenFixture() override { set_item_probe({}); }

  // Draws one frame and returns its text; the items it reported replace the last frame's.
  std::string draw(const std::function<void()>& content) {
    items_.clear();
    return runner_.frame(content);
  }

  // The item with this label drawn in the last frame; fails the test when there is none.
  ProbedItem item(std::string_view label) const {
    for (const ProbedItem& i : items_) {
      if (i.label == label) return i;
    }
    ADD_FAILURE() << "no item labelled \"" << label << "\"";
    return {};
  }
  bool has_item(std::string_view label) const {
    for (const ProbedItem& i : items_) {
      if (i.label == label) return true;
    }
    return false;
  }
  const std::vector<ProbedItem>& items() const { return items_; }

  // Presses and releases the mouse over the item labelled `label`: three frames (find the
  // item, press over it, release). Returns the text of the release frame.
  std::string click(std::string_view label, const std::function<void()>& content) {
    draw(content);
    const ProbedItem target = item(label);
    runner_.move_mouse(
        ImVec2((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2));
    runner_.set_mouse_down(true);
    draw(content);
    runner_.set_mouse_down(false);
    std::string text = draw(content);
    runner_.move_mouse(ImVec2(-1000, -1000));
    draw(content);
    return text;
  }

  ImGuiFrameRunner runner_;
  std::vector<ProbedItem> items_;
};

// Whether `parts` appear in `text` in this order (each after the end of the previous one).
inline ::testing::AssertionResult in_order(const std::string& text,
                                           std::initializer_list<std::string_view> parts) {
  std::size_t at = 0;
  for (std::string_view part : parts) {
    const std::size_t found = text.find(part, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure()
             << "\"" << part << "\" not found after offset " << at << " in:\n"
             << text;
    }
    at = found + part.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zenthor::test
