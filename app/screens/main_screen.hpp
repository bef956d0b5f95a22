#pragma once

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

struct MainScreenOutcome {
  // The action recorded while drawing (a later click in the frame replaces an earlier one).
  std::optional<UiAction> action;
  // The action bar's height changed this frame; the next frame lays the screen out again.
  bool layout_settling = false;
};

// The central area: the action bar at the bottom, then the scrolling content of the phase above
// it. Fills the space left in the current window.
MainScreenOutcome draw_main_screen(const LauncherApp& app);

}  // namespace zenthor
