#pragma once

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

// The settings side panel's width when fully out (it is not resized, so never narrower).
inline constexpr float kSettingsPanelWidth = 360.0f;

// How far the panel is out, 0 (hidden) to 1, after one frame of `seconds` sliding towards
// `open` from `shown`. A slide takes about a fifth of a second.
float slide_settings_panel(float shown, bool open, float seconds);

// The panel's content, inside its scrolling frame: the title row with the control that closes
// the panel, then the settings screen.
void draw_settings_panel_content(const LauncherApp& app, std::optional<UiAction>& action);

}  // namespace zenthor
