#pragma once

#include <optional>
#include <vector>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

// What one frame of the screens asks of the application.
struct ScreensOutcome {
  // The action a control recorded; LauncherApp::end_frame carries it out right after drawing.
  std::optional<UiAction> action;
  // Something moves (the settings panel slides) or the layout is settling: draw the next frame
  // right away rather than at the idle pace.
  bool redraw_soon = false;
  // A spinner is on screen: frames at the animation pace so that it turns smoothly.
  bool animating = false;
  // Code points drawn that the font atlas lacks (see glyph_demand.hpp); the run loop adds
  // their glyphs before the next frame.
  std::vector<char32_t> missing_glyphs;
};

// Lays out and draws the whole window for one frame: the header at the top, the footer at the
// bottom, the settings panel sliding in on the right and the main screen in the rest.
ScreensOutcome draw_screens(const LauncherApp& app);

}  // namespace zenthor
