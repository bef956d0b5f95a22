/*
 * Paints the header band from layered textures, falling back to plain shapes when a texture is
 * missing, and places the Settings toggle in its top-right corner. draw_header reads whether the
 * panel is open from the app's state and, on a click, records the opposite action. The toggle
 * reports itself through probe_last_item so headless tests can find and click it.
 */
#include "app/screens/header.hpp"

#include <imgui_internal.h>

#include <cmath>

#include "app/core/launcher_app.hpp"
#include "app/screens/item_probe.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/soft_shapes.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"

namespace zenthor {

namespace {

constexpr float kNarrowWindow = 640.0f;

// Rounds to the nearest physical pixel: at scale 2, 10.3 becomes round(20.6) / 2 = 10.5.
float snap(float value, float scale) { return std::round(value * scale) / scale; }

// A selectable button at a fixed rectangle; returns whether it was clicked.
bool settings_toggle(ImVec2 min, ImVec2 size, bool selected) {
  using namespace palette;
  ImGui::SetCursorScreenPos(min);
  const bool clicked = ImGui::InvisibleButton("Settings##header", size);
  probe_last_item("Settings");
  const bool hovered = ImGui::IsItemHovered();
  const bool pressed = ImGui::IsItemActive();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImU32 fill = with_alpha(kWidgetFill, 220);
  ImU32 stroke = kBorder;
  if (selected) {
    fill = with_alpha(kEmber, 115);
    stroke = kWarning;
  }
  if (hovered) {
    fill = selected ? with_alpha(kEmber, 150) : kWidgetHoveredFill;
    stroke = with_alpha(kAccent, 204);
  }
  if (pressed) {
    fill = kWidgetPressedFill;
    stroke = kEmber;
  }
  list->AddRectFilled(min, max, fill, 7.0f);
  list->AddRect(min, max, stroke, 7.0f, 0, 1.0f);
  draw_logged_text_centred(list, ImGui::GetFont(), min, max, kText, "Settings");
  return clicked;
}

}  // namespace

float header_height(float window_width) { return window_width < kNarrowWindow ? 150.0f : 196.0f; }

void draw_header(const LauncherApp& app, ImVec2 min, ImVec2 max, std::optional<UiAction>& action) {
  using namespace palette;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const Textures& textures = theme_textures();
  const float width = max.x - min.x;
  const float height = max.y - min.y;
  const float centre_x = min.x + width / 2.0f;

  if (textures.header_backdrop != nullptr) {
    list->AddImage(textures.header_backdrop, min, max);
  } else {
    // A solid dark fill stands in when the backdrop texture is absent.
    list->AddRectFilled(min, max, rgba(38, 19, 13));
  }

  // The glow scales with the band: at 196 high it is 245 wide and about 141 tall, centred slightly
  // above mid-height.
  const float glow_w = 1.25f * height;
  const float glow_h = 0.72f * height;
  const float glow_y = min.y + 0.48f * height;
  if (textures.header_glow != nullptr) {
    // Blurred once at start for the full height; the short header scales it down.
    const float margin = 110.0f / 2.0f * height / 196.0f;
    list->AddImage(textures.header_glow,
                   ImVec2(centre_x - glow_w / 2 - margin, glow_y - glow_h / 2 - margin),
                   ImVec2(centre_x + glow_w / 2 + margin, glow_y + glow_h / 2 + margin));
  } else {
    draw_glow(list, ImVec2(centre_x - glow_w / 2, glow_y - glow_h / 2),
              ImVec2(centre_x + glow_w / 2, glow_y + glow_h / 2), 80.0f, 110.0f,
              with_alpha(kEmber, 41));
  }

  if (textures.ember_fade != nullptr) {
    list->AddImage(textures.ember_fade, ImVec2(min.x, max.y - 2.0f), max);
  }

  // The logo lands on whole physical pixels so that it stays sharp.
  const float scale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
  // The logo is a square 26 points shorter than the band, 8 below its top: 170 points in the tall
  // header.
  const float side = height - 26.0f;
  const ImVec2 logo_min(snap(centre_x - side / 2, scale), snap(min.y + 8.0f, scale));
  if (textures.logo != nullptr) {
    list->AddImage(textures.logo, logo_min, ImVec2(logo_min.x + side, logo_min.y + side));
  }

  const ImVec2 title_min(min.x + 16.0f, min.y + 12.0f);
  const ImVec2 title_max(title_min.x + 160.0f, title_min.y + 24.0f);
  // Clipped so the title cannot spill past its 160 by 24 box.
  list->PushClipRect(title_min, title_max, true);
  draw_logged_text(list, style_font(TextStyle::Section), title_min, kWeakText, "ZENTHOR LAUNCHER");
  list->PopClipRect();

  const bool open = app.state().settings_open;
  if (settings_toggle(ImVec2(max.x - 116.0f, min.y + 12.0f), ImVec2(100.0f, 30.0f), open)) {
    // Records the inverse of the current state, so the one button both opens and closes the panel.
    action = open ? UiAction{UiAction::CloseSettings{}} : UiAction{UiAction::OpenSettings{}};
  }
}

}  // namespace zenthor
