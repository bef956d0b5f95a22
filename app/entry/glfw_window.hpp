#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/core/button_feed.hpp"
#include "app/core/window.hpp"
#include "core/foundation/error.hpp"

struct GLFWwindow;
struct ImFontAtlas;

namespace zenthor {

// How the native window is created.
struct WindowOptions {
  std::string title;  // also the X11 class and instance name
  int width = 0;      // initial inner size in screen coordinates
  int height = 0;
  int min_width = 0;  // the window cannot be made smaller than this
  int min_height = 0;
  int icon_size = 0;  // square icon, icon_size^2 RGBA pixels, rows top to bottom
  std::span<const unsigned char> icon_rgba;
  // Called once the GL context exists, right before the ImGui context is made: the atlas it
  // returns becomes the context's (the caller keeps it alive for the window's lifetime). Lets
  // the caller rasterise the fonts while the window opens. Unset: ImGui's own empty atlas.
  std::function<ImFontAtlas*()> font_atlas;
  // The window scales itself by its display's content scale: the sizes above are then in
  // points, the window opens and keeps its limits at that many points, and ImGui draws in
  // points onto the window's pixels. Off: screen coordinates are the window's units.
  bool scale_to_display = false;
};

// The one native window: GLFW with an OpenGL 3.3 context and Dear ImGui on top. Frames are
// paced by the application's requests (request_frame_after), so an idle launcher sleeps in
// glfwWaitEventsTimeout instead of spinning.
class GlfwWindow final : public Window {
 public:
  // Creates the window, its GL context and the ImGui context with its GLFW and OpenGL backends.
  static Result<std::unique_ptr<GlfwWindow>> open(const WindowOptions& options);
  ~GlfwWindow() override;
  GlfwWindow(const GlfwWindow&) = delete;
  GlfwWindow& operator=(const GlfwWindow&) = delete;

  // Runs frames until the window is closed: each frame handles input, calls `frame` between
  // ImGui's NewFrame and Render, and presents the result; between frames it sleeps until the
  // requested time or the next input event. `between_frames` runs after each frame, outside
  // it, where the font atlas may change: it returns whether it did; the atlas's texture is then
  // uploaded again and the next frame follows at once.
  void run(const std::function<void()>& frame, const std::function<bool()>& between_frames = {});

  void close() override;
  void hide() override;
  void show() override;
  void restore_and_focus() override;
  void request_frame_after(std::chrono::milliseconds delay) override;
  void set_clipboard(std::string_view text) override;
  void open_url(std::string_view url) override;

 private:
  explicit GlfwWindow(GLFWwindow* handle);

  void wait_for_next_frame();
  void draw_frame(const std::function<void()>& frame);
  // Takes the display's content scale: the size limits follow it, and so do later frames.
  void take_display_scale(float scale);

  GLFWwindow* handle_;
  ButtonFeed buttons_;
  std::optional<std::chrono::steady_clock::time_point> next_frame_;
  bool report_first_frame_ = false;
  std::uint64_t presented_ = 0;  // fingerprint of the picture on screen
  bool must_present_ = true;
  bool scale_to_display_ = false;
  float display_scale_ = 1.0f;  // pixels per point, when the window scales itself
  int min_width_ = 0;           // in points
  int min_height_ = 0;
};

}  // namespace zenthor
