#include <imgui_internal.h>

#include "app/screens/palette.hpp"
#include "app/screens/widgets.hpp"

namespace zenthor {

namespace {

const ImVec2 kCardMargin(14.0f, 12.0f);
constexpr float kCardRounding = 10.0f;

struct CardLook {
  ImU32 fill;
  ImU32 stroke;
};

CardLook look(CardVariant variant) {
  using namespace palette;
  switch (variant) {
    case CardVariant::Warning:
      return {rgba(33, 30, 25), with_alpha(kWarning, 140)};
    case CardVariant::Error:
      return {rgba(33, 26, 28), with_alpha(kError, 140)};
    case CardVariant::Accent:
      return {rgba(33, 28, 27), with_alpha(kAccent, 140)};
    case CardVariant::Neutral:
      break;
  }
  return {kCardFill, kBorder};
}

}  // namespace

void card(CardVariant variant, const std::function<void()>& content) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* list = window->DrawList;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = window->WorkRect.Max.x;

  // The content goes on the front channel; the frame, whose height is known only afterwards,
  // on the back one.
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);

  // Narrow the window's working area to the card's inside, so that wrapped text, full-width
  // widgets and rows that wrap all stop at the card's inner edge.
  const float saved_work_right = window->WorkRect.Max.x;
  const float saved_content_right = window->ContentRegionRect.Max.x;
  const float inner_right = std::max(start.x + 2 * kCardMargin.x + 1.0f, right - kCardMargin.x);
  window->WorkRect.Max.x = inner_right;
  window->ContentRegionRect.Max.x = inner_right;

  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + kCardMargin.y));
  ImGui::Indent(kCardMargin.x);
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + kCardMargin.y;
  ImGui::Unindent(kCardMargin.x);

  window->WorkRect.Max.x = saved_work_right;
  window->ContentRegionRect.Max.x = saved_content_right;

  splitter.SetCurrentChannel(list, 0);
  const CardLook colours = look(variant);
  const ImVec2 max(std::max(right, start.x + 2 * kCardMargin.x), bottom);
  list->AddRectFilled(start, max, colours.fill, kCardRounding);
  list->AddRect(start, max, colours.stroke, kCardRounding, 0, 1.0f);
  splitter.Merge(list);

  ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
  ImGui::Dummy(ImVec2(max.x - start.x, 0.0f));
}

}  // namespace zenthor
