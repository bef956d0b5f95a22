#include "app/screens/main_screen.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/screens/main_screen_parts.hpp"
#include "app/screens/palette.hpp"

namespace zenthor {

namespace {

// The action bar's height before it has been measured once: one row of the big button.
constexpr float kFirstBarHeight = 74.0f;
// The bar never takes more than this share of the central area; beyond, it scrolls.
constexpr float kMostBarShare = 0.6f;

}  // namespace

MainScreenOutcome draw_main_screen(const LauncherApp& app) {
  MainScreenOutcome outcome;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail(std::max(1.0f, ImGui::GetContentRegionAvail().x),
                     std::max(1.0f, ImGui::GetContentRegionAvail().y));

  // The bar's height is known only once it has been drawn: each frame uses the height measured
  // in the frame before and asks for one more frame when it changed.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID height_key = ImGui::GetID("action bar height");
  const float wanted = storage->GetFloat(height_key, kFirstBarHeight);
  const float bar_height = std::min(wanted, std::floor(avail.y * kMostBarShare));

  const ImVec2 bar_pos(origin.x, origin.y + avail.y - bar_height);
  ImGui::GetWindowDrawList()->AddLine(bar_pos, ImVec2(bar_pos.x + avail.x, bar_pos.y),
                                      palette::kBorder);
  ImGui::SetCursorScreenPos(bar_pos);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kPanelFill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::BeginChild("action bar", ImVec2(avail.x, bar_height), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  draw_action_bar(app, outcome.action);
  const float measured =
      std::ceil(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 12.0f);
  ImGui::EndChild();
  if (std::abs(measured - wanted) > 0.5f) {
    storage->SetFloat(height_key, measured);
    outcome.layout_settling = true;
  }

  ImGui::SetCursorScreenPos(origin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22.0f, 14.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::BeginChild("content", ImVec2(avail.x, std::max(1.0f, avail.y - bar_height)), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar(2);
  draw_main_content(app, outcome.action);
  ImGui::EndChild();
  return outcome;
}

}  // namespace zenthor
