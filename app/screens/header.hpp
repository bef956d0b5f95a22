#pragma once

#include <imgui.h>

namespace zenthor {

class LauncherApp;

// The header band's height: 196, or 150 in a window narrower than 640 points.
float header_height(float window_width);

// Paints the header into the rectangle [min, max] of the current window: backdrop, glow, bottom
// line, logo, title and the Settings toggle (which opens and closes the settings panel).
void draw_header(LauncherApp& app, ImVec2 min, ImVec2 max);

}  // namespace zenthor
