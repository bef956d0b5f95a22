#pragma once

#include <imgui.h>

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

// The header band's height: 196, or 150 in a window narrower than 640 points.
float header_height(float window_width);

// Paints the header into the rectangle [min, max] of the current window: backdrop, glow, bottom
// line, logo, title and the Settings toggle (which records opening or closing the panel).
void draw_header(const LauncherApp& app, ImVec2 min, ImVec2 max, std::optional<UiAction>& action);

}  // namespace zenthor
