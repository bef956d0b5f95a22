/*
 * Splits the main viewport's work area into four borderless windows each frame and gathers what
 * they ask of the application into a ScreensOutcome. The header comes first, and inside its window
 * the settings panel's slide fraction is kept in ImGui's state storage from frame to frame. The
 * header and footer heights fix the middle strip, which the settings panel on the right and the
 * main screen share. The order of the steps matters: an action from the main screen replaces one
 * from the header or settings panel, and the spinner and glyph checks run only after every panel
 * has drawn.
 */
#include "app/screens/window_frame.hpp"

#include <imgui.h>

#include "app/core/launcher_app.hpp"
#include "app/screens/footer.hpp"
#include "app/screens/glyph_demand.hpp"
#include "app/screens/header.hpp"
#include "app/screens/main_screen.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/settings_panel.hpp"
#include "app/screens/widgets.hpp"

namespace zenthor {

namespace {

// No title bar or scrollbars, no dragging, nothing saved to the settings file, and focusing a
// panel does not raise it above the others.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// Panels are square-cornered and frameless; their own painting separates them.
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding,
                 ImGuiWindowFlags extra = 0) {
  // The style is pushed only around Begin: the window takes its rounding, border, padding and fill
  // from there, while its content draws with the theme's normal values.
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::Begin(id, nullptr, kPanelFlags | extra);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace

ScreensOutcome draw_screens(const LauncherApp& app) {
  ScreensOutcome outcome;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->WorkPos;
  const float width = viewport->WorkSize.x;
  const float height = viewport->WorkSize.y;

  // Header. Its window also remembers how far the settings panel is out.
  const float header_h = header_height(width);
  // No fill of its own: the backdrop covers it.
  begin_panel("##header", origin, ImVec2(width, header_h), palette::kPanelFill, ImVec2(0, 0),
              ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  draw_header(app, origin, ImVec2(origin.x + width, origin.y + header_h), outcome.action);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // Made while the header window is current, so the key belongs to that window's ID stack and the
  // value lives in its storage.
  const ImGuiID slide_key = ImGui::GetID("settings panel shown");
  // 0 when nothing is stored yet, so the panel starts fully hidden.
  const float was_shown = storage->GetFloat(slide_key, 0.0f);
  const bool open = app.state().settings_open;
  const float shown = slide_settings_panel(was_shown, open, ImGui::GetIO().DeltaTime);
  storage->SetFloat(slide_key, shown);
  ImGui::End();
  // Keep redrawing until the fraction has reached exactly 1 when open or 0 when closed.
  outcome.redraw_soon = shown != (open ? 1.0f : 0.0f);

  // Footer.
  const float footer_h = footer_height(app, width, height);
  begin_panel("##footer", ImVec2(origin.x, origin.y + height - footer_h), ImVec2(width, footer_h),
              palette::kFooterFill, ImVec2(16.0f, 7.0f));
  draw_footer(app);
  ImGui::End();

  const float middle_top = origin.y + header_h;
  // At least 1 high, even when the header and footer take the whole height.
  const float middle_h = std::max(1.0f, height - header_h - footer_h);
  // The visible part of the panel, which also narrows the main area: a fraction of 0.5 shows half
  // of kSettingsPanelWidth.
  const float panel_w = kSettingsPanelWidth * shown;

  // Settings panel, drawn only while it is out or sliding.
  if (shown > 0.0f) {
    // The panel keeps its full width and slides: its left edge sits panel_w in from the right, and
    // the rest lies beyond the window's edge.
    const ImVec2 pos(origin.x + width - panel_w, middle_top);
    begin_panel("##settings_panel", pos, ImVec2(kSettingsPanelWidth, middle_h), palette::kCardFill,
                ImVec2(18.0f, 12.0f));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, pos.y), ImVec2(pos.x, pos.y + middle_h),
                                        palette::kBorder);
    draw_settings_panel_content(app, outcome.action);
    ImGui::End();
  }

  // Central area.
  begin_panel("##main", ImVec2(origin.x, middle_top),
              ImVec2(std::max(1.0f, width - panel_w), middle_h), palette::kPanelFill, ImVec2(0, 0),
              ImGuiWindowFlags_NoScrollWithMouse);
  MainScreenOutcome main = draw_main_screen(app);
  ImGui::End();
  // An action from the main screen overrides one that the header or settings panel recorded this
  // frame.
  if (main.action) outcome.action = std::move(main.action);
  outcome.redraw_soon = outcome.redraw_soon || main.layout_settling;
  // Read after every panel has drawn, so a spinner in any of them counts.
  outcome.animating = spinner_drawn_this_frame();
  outcome.missing_glyphs = glyphs_missing_this_frame();
  return outcome;
}

}  // namespace zenthor
