#include "app/screens/footer.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/palette.hpp"
#include "core/foundation/version.hpp"

namespace zenthor {

namespace {

constexpr float kMarginX = 16.0f;
constexpr float kMarginY = 7.0f;
constexpr float kMinHeight = 20.0f;

std::string version_label() { return std::string("v") + kVersion; }

const char* status_text(const LauncherApp& app) {
  const auto& status = app.state().status;
  return status && !status->text.empty() ? status->text.c_str() : " ";
}

// The width the status message may take: the footer less its margins and the version label.
float status_width(float window_width) {
  const float version = ImGui::CalcTextSize(version_label().c_str()).x;
  return std::max(40.0f, window_width - 2 * kMarginX - version - 16.0f);
}

}  // namespace

float footer_height(const LauncherApp& app, float window_width, float window_height) {
  const float text =
      ImGui::CalcTextSize(status_text(app), nullptr, false, status_width(window_width)).y;
  const float lines = std::min(text, std::max(ImGui::GetTextLineHeight(), window_height / 5.0f));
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
  ImGui::TextUnformatted(status_text(app));
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();

  ImGui::SetCursorPos(ImVec2(width - kMarginX - version_width, start.y));
  ImGui::PushStyleColor(ImGuiCol_Text, palette::kWeakText);
  ImGui::TextUnformatted(version.c_str());
  ImGui::PopStyleColor();
}

}  // namespace zenthor
