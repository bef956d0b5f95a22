#pragma once

// Runs Dear ImGui frames without a window or a graphics card, for screen tests: a context with a
// display size and a built font atlas, frames on demand, the text a frame drew, and a mouse.
#include <imgui.h>

#include <functional>
#include <string>

namespace zenthor::test {

class ImGuiFrameRunner {
 public:
  // Creates a context and makes it current. `setup` runs before the font atlas is built (fonts
  // and style go there); without it the atlas holds ImGui's default font.
  explicit ImGuiFrameRunner(ImVec2 display_size = ImVec2(920, 720),
                            const std::function<void()>& setup = {});
  ~ImGuiFrameRunner();
  ImGuiFrameRunner(const ImGuiFrameRunner&) = delete;
  ImGuiFrameRunner& operator=(const ImGuiFrameRunner&) = delete;

  void set_display_size(ImVec2 size);

  // One frame: `draw` runs inside a host window that covers the display; returns the text the
  // frame drew in it (ImGui's text log: one line per row, buttons as "[ label ]").
  std::string frame(const std::function<void()>& draw);
  // One frame in which `draw` makes its own windows; nothing is captured.
  void bare_frame(const std::function<void()>& draw);

  // The mouse as the next frames see it.
  void move_mouse(ImVec2 position);
  void set_mouse_down(bool down);
  void scroll(float wheel);

  // Frames are 1/60 s apart.
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

 private:
  void begin_frame();
  void end_frame();

  ImGuiContext* context_ = nullptr;
  std::string clipboard_;
};

}  // namespace zenthor::test
