#include "app/screens/text.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "app/screens/palette.hpp"

namespace zenthor {

namespace {

void unformatted(std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

void text(std::string_view value) { unformatted(value); }

void text(std::string_view value, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  unformatted(value);
  ImGui::PopStyleColor();
}

void weak_text(std::string_view value) { text(value, palette::kWeakText); }

void wrapped_text(std::string_view value) {
  ImGui::PushTextWrapPos(0.0f);
  unformatted(value);
  ImGui::PopTextWrapPos();
}

void wrapped_text(std::string_view value, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  wrapped_text(value);
  ImGui::PopStyleColor();
}

void weak_wrapped_text(std::string_view value) { wrapped_text(value, palette::kWeakText); }

void font_text(ImFont* font, std::string_view value, ImU32 colour) {
  ImGui::PushFont(font);
  text(value, colour);
  ImGui::PopFont();
}

void font_wrapped_text(ImFont* font, std::string_view value, ImU32 colour) {
  ImGui::PushFont(font);
  wrapped_text(value, colour);
  ImGui::PopFont();
}

void space(float height) {
  ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, height - ImGui::GetStyle().ItemSpacing.y)));
}

FlowRow::FlowRow()
    : left_(ImGui::GetCursorScreenPos().x), right_(ImGui::GetCurrentWindow()->WorkRect.Max.x) {}

bool FlowRow::next(float width) {
  if (first_) {
    first_ = false;
    return false;
  }
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  if (ImGui::GetItemRectMax().x + spacing + width > right_) return false;
  ImGui::SameLine(0.0f, spacing);
  return true;
}

}  // namespace zenthor
