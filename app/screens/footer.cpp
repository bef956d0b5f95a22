/*
 * Draws the footer strip: the status message in its colour, wrapped beside the version label, and
 * that label pinned to the right edge. footer_height and draw_footer both wrap at status_width, so
 * the height measured beforehand matches what drawing needs for the same window width.
 */
#include "app/screens/footer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/glyph_demand.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/theme.hpp"
#include "core/foundation/version.hpp"

namespace zenthor {

namespace {

constexpr float kMarginX = 16.0f;
constexpr float kMarginY = 7.0f;
constexpr float kMinHeight = 20.0f;

std::string version_label() { return std::string("v") + kVersion; }

const char* status_text(const LauncherApp& app) {
  const auto& status = app.state().status;
  // An absent or empty status becomes one space, so the footer keeps one line of height.
  return status && !status->text.empty() ? status->text.c_str() : " ";
}

// Text sizes in the footer's font; usable outside a frame too.
ImVec2 text_size(const char* text, float wrap_width = 0.0f) {
  const ImFont* font = style_font(TextStyle::Body);
  if (font == nullptr) font = ImGui::GetIO().Fonts->Fonts[0];
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap_width, text);
}

// The width the status message may take: the footer less its margins and the version label.
float status_width(float window_width) {
  const float version = text_size(version_label().c_str()).x;
  // Example: an 800-wide window with a 40-wide label leaves 800 - 32 - 40 - 16 = 712; the floor of
  // 40 keeps some room to wrap in a very narrow window.
  return std::max(40.0f, window_width - 2 * kMarginX - version - 16.0f);
}

}  // namespace

float footer_height(const LauncherApp& app, float window_width, float window_height) {
  const float text = text_size(status_text(app), status_width(window_width)).y;
  const float line = text_size(" ").y;
  // Capped at a fifth of the window but never below one line: in a 500-high window with 18-high
  // lines, a 150-high message gets 100.
  const float lines = std::min(text, std::max(line, window_height / 5.0f));
  return std::max(kMinHeight, lines + 2 * kMarginY);
}

void draw_footer(const LauncherApp& app) {
  const float width = ImGui::GetWindowWidth();
  const std::string version = version_label();
  const float version_width = ImGui::CalcTextSize(version.c_str()).x;

  ImU32 colour = palette::kText;
  if (const auto& status = app.state().status) {
    const Rgb rgb = status_rgb(status->colour);
    colour = palette::rgba(rgb.r, rgb.g, rgb.b);
  }
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(start.x + status_width(width));
  const char* status = status_text(app);
  note_missing_glyphs(ImGui::GetFont(), status);
  ImGui::TextUnformatted(status);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();

  // Returns to the status's first row, so the label sits level with its top line however many
  // lines the message wrapped to.
  ImGui::SetCursorPos(ImVec2(width - kMarginX - version_width, start.y));
  ImGui::PushStyleColor(ImGuiCol_Text, palette::kWeakText);
  ImGui::TextUnformatted(version.c_str());
  ImGui::PopStyleColor();
}

}  // namespace zenthor
