#pragma once

// Looks at windows on an X display from the outside, as a window manager would. Kept apart from
// the tests because Xlib's macros (None, Bool, Status) clash with GoogleTest's names.

#include <chrono>
#include <optional>
#include <string>

namespace zenthor::test {

struct WindowFacts {
  int width = 0;
  int height = 0;
  std::optional<int> min_width;  // from WM_NORMAL_HINTS, when given
  std::optional<int> min_height;
  std::string class_name;  // WM_CLASS
  std::string instance_name;
  int icon_width = 0;  // first image of _NET_WM_ICON
  int icon_height = 0;
  std::size_t icon_pixels = 0;
};

class X11Probe {
 public:
  explicit X11Probe(const std::string& display_name);
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  bool connected() const { return display_ != nullptr; }

  // The mapped top-level window with this title, waiting for it until the deadline.
  std::optional<unsigned long> find_window(const std::string& title,
                                           std::chrono::steady_clock::time_point deadline);
  std::optional<WindowFacts> facts(unsigned long window);
  // Sends WM_DELETE_WINDOW, the window manager's close request.
  void request_close(unsigned long window);

 private:
  void* display_ = nullptr;
};

}  // namespace zenthor::test
