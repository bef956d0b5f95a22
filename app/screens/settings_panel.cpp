/*
 * Animates and fills the settings side panel. slide_settings_panel moves the panel's shown
 * fraction by the time elapsed in a frame. draw_settings_panel_content draws the title row, then
 * every section in a fixed order, all writing into the same optional action.
 */
#include "app/screens/settings_panel.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/core/launcher_app.hpp"
#include "app/screens/settings_sections.hpp"
#include "app/screens/text.hpp"
#include "app/screens/widgets.hpp"

namespace zenthor {

namespace {

constexpr float kSlideSeconds = 0.18f;

}  // namespace

float slide_settings_panel(float shown, bool open, float seconds) {
  // Negative frame times count as zero. A 60 Hz frame of 0.0167 s moves the panel about 0.093, so
  // a full slide takes about 11 frames.
  const float step = std::max(seconds, 0.0f) / kSlideSeconds;
  return std::clamp(open ? shown + step : shown - step, 0.0f, 1.0f);
}

void draw_settings_panel_content(const LauncherApp& app, std::optional<UiAction>& action) {
  // The panel's window scrolls (mouse wheel) when this is taller than the window.
  heading("Settings");
  const float close_width = button_width("Close##settings");
  // Right-aligns Close by starting it one button width before the content edge; a window narrower
  // than the button puts it at zero.
  ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - close_width));
  if (button("Close##settings")) action = UiAction{UiAction::CloseSettings{}};

  // Each section may overwrite `action`, so when two record something in one frame the later
  // section's action wins.
  draw_settings_game(app, action);
  space(8.0f);
  draw_settings_player(app, action);
  space(8.0f);
  draw_settings_connection(app, action);
  space(8.0f);
  ImGui::Separator();
  draw_settings_backup(app, action);
  space(8.0f);
  ImGui::Separator();
  draw_settings_maintenance(app, action);
}

}  // namespace zenthor
