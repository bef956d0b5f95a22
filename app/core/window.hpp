#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/platform/desktop_open.hpp"

namespace zenthor {

// What the application may ask of its native window. The GLFW implementation drives the real
// window; tests pass a recording stand-in and run the application frame by frame without one.
class Window {
 public:
  virtual ~Window() = default;

  // Ends the run loop after the current frame; the process then exits.
  virtual void close() = 0;
  // Takes the window off the screen; frames keep coming at the requested pace.
  virtual void hide() = 0;
  // Puts a hidden window back on the screen.
  virtual void show() = 0;
  // Restores a minimised window and gives it the input focus.
  virtual void restore_and_focus() = 0;

  // Asks for the next frame no later than `delay` from now. Several requests in one frame keep
  // the earliest; input events bring a frame earlier anyway.
  virtual void request_frame_after(std::chrono::milliseconds delay) = 0;

  // Places text on the system clipboard.
  virtual void set_clipboard(std::string_view text) = 0;
  // Opens a web address in the user's browser. Returns at once; failures are not reported.
  virtual void open_url(std::string_view url) = 0;
  // Shows `folder` in the desktop's file manager; the system's error when it cannot.
  virtual std::error_code open_folder(const std::filesystem::path& folder) {
    return platform::open_folder_in_desktop(folder);
  }
};

}  // namespace zenthor
