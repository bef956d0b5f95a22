#pragma once

#include "app/core/clock.hpp"
#include "app/core/window.hpp"

namespace zenthor {

// The launcher's application state. Created once the window and its ImGui context exist; the
// run loop calls update() once per frame on the GUI thread.
class LauncherApp {
 public:
  LauncherApp(Window& window, const Clock& clock);

  // One frame: asks for the next one and draws the panels into the current ImGui frame.
  void update();

 private:
  Window& window_;
  const Clock& clock_;
};

}  // namespace zenthor
