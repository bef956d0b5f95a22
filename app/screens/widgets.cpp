/*
 * Draws the launcher's own widgets over ordinary ImGui items: each widget first places an item
 * (InvisibleButton, Button, Dummy or Checkbox) so that ImGui handles layout, hovering and clicks,
 * then paints onto that item's rectangle through the window's draw list. Gradients come from
 * theme_textures, with a flat ember fill whenever the handle is null, and fonts come from the
 * theme's lookups. Interactive widgets pass their label to probe_last_item right after the item is
 * made. spinner records the context and frame it drew in, and spinner_drawn_this_frame later
 * compares against that record.
 */
#include "app/screens/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/screens/item_probe.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/soft_shapes.hpp"
#include "app/screens/text.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"

namespace zenthor {

namespace {

const ImVec2 kBigButtonSize(236.0f, 50.0f);
constexpr float kBigButtonRounding = 9.0f;
constexpr ImU32 kBigButtonText = palette::rgba(28, 12, 4);

// True while any BeginDisabled is in effect where this is called, whether an enclosing one or the
// widget's own.
bool item_disabled() {
  return (ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
}

}  // namespace

bool big_button(std::string_view label, bool enabled) {
  using namespace palette;
  const std::string id(label);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::InvisibleButton(id.c_str(), kBigButtonSize);
  probe_last_item(label);
  // An enclosing BeginDisabled makes the button dead even when enabled is true; hover and press
  // only count for a live button.
  const bool live = enabled && !item_disabled();
  const bool hovered = live && ImGui::IsItemHovered();
  const bool pressed = live && ImGui::IsItemActive();
  ImGui::EndDisabled();

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImU32 text_colour = kWeakText;
  if (live) {
    // Hovered, the glow reaches 5 points past the edge with a 30-point blur at alpha 140;
    // otherwise it reaches 2 points with an 18-point blur at alpha 71.
    const float grow = hovered ? 5.0f : 2.0f;
    draw_glow(list, ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
              kBigButtonRounding, hovered ? 30.0f : 18.0f, with_alpha(kEmber, hovered ? 140 : 71));
    // The whole gradient spans the button (UV 0..1); before make_textures has run the handle is
    // null and a flat ember fill takes its place.
    const ImTextureID gradient = theme_textures().ember_gradient;
    if (gradient != nullptr) {
      list->AddImageRounded(gradient, min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                            kBigButtonRounding);
    } else {
      list->AddRectFilled(min, max, kEmber, kBigButtonRounding);
    }
    list->AddRect(min, max, with_alpha(kWarning, 179), kBigButtonRounding, 0, 1.0f);
    if (hovered) list->AddRectFilled(min, max, rgba(255, 255, 255, 26), kBigButtonRounding);
    if (pressed) list->AddRectFilled(min, max, rgba(0, 0, 0, 70), kBigButtonRounding);
    text_colour = kBigButtonText;
  } else {
    list->AddRectFilled(min, max, kWidgetFill, kBigButtonRounding);
    list->AddRect(min, max, kBorder, kBigButtonRounding, 0, 1.0f);
  }
  draw_logged_text_centred(list, display_font(23.0f), min, max, text_colour, label);
  return clicked && live;
}

void progress_bar(std::optional<float> fraction, std::string_view label, float height) {
  using namespace palette;
  // At least one point wide, so a full line still gives the item a positive width.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(width, height));
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Bars under 16 high get fully round ends (half the height); taller ones are capped at 8.
  const float rounding = std::min(height / 2.0f, 8.0f);
  list->AddRectFilled(min, max, kWidgetFill, rounding);
  list->AddRect(min, max, kBorder, rounding, 0, 1.0f);

  // No value, or NaN, leaves only the empty track drawn.
  if (fraction && !std::isnan(*fraction)) {
    const float f = std::clamp(*fraction, 0.0f, 1.0f);
    if (f > 0.0f) {
      // The fill is never narrower than the bar is high, so its rounded ends fit: width 300,
      // height 20 and f 0.02 give 6, raised to 20; the outer min caps it at the bar's width.
      const float fill = std::min(std::max(width * f, height), width);
      const ImVec2 fill_max(min.x + fill, max.y);
      const ImTextureID gradient = theme_textures().ember_gradient;
      if (gradient != nullptr) {
        // The texture is sampled only up to u = f, so a part-filled bar shows the start of the
        // gradient rather than a squeezed whole one; u never goes below 0.05.
        list->AddImageRounded(gradient, min, fill_max, ImVec2(0, 0), ImVec2(std::max(f, 0.05f), 1),
                              IM_COL32_WHITE, rounding);
      } else {
        list->AddRectFilled(min, fill_max, kEmber, rounding);
      }
    }
  }
  if (!label.empty()) {
    // Bars under 18 high take the 10.5 bold face, taller ones the 12.5.
    ImFont* font = bold_font(height < 18.0f ? 10.5f : 12.5f);
    const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label.data(),
                                            label.data() + label.size());
    // Floored to whole pixels so that the centred text is not split across pixel edges.
    const ImVec2 pos(std::floor(min.x + (width - size.x) * 0.5f),
                     std::floor(min.y + (height - size.y) * 0.5f));
    // A dark copy one point lower acts as a drop shadow under the label.
    list->AddText(font, font->FontSize, ImVec2(pos.x, pos.y + 1.0f), rgba(0, 0, 0, 140),
                  label.data(), label.data() + label.size());
    draw_logged_text(list, font, pos, ImGui::GetColorU32(ImGuiCol_Text), label);
  }
}

void section_title(std::string_view label) {
  font_text(style_font(TextStyle::Section), label, palette::kAccent);
}

void pill_badge(std::string_view label, ImU32 colour) {
  const ImVec2 kMargin(9.0f, 3.0f);
  ImFont* font = bold_font(12.5f);
  const ImVec2 size =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  // The item is the text plus 9 points of margin left and right and 3 above and below; the
  // rounding of 20 exceeds half that height, which makes the ends fully round.
  ImGui::Dummy(ImVec2(size.x + 2 * kMargin.x, size.y + 2 * kMargin.y));
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, palette::with_alpha(colour, 36), 20.0f);
  list->AddRect(min, max, palette::with_alpha(colour, 128), 20.0f, 0, 1.0f);
  draw_logged_text(list, font, ImVec2(min.x + kMargin.x, min.y + kMargin.y), colour, label);
}

void heading(std::string_view label) {
  font_text(style_font(TextStyle::Heading), label, palette::kText);
}

void title_text(std::string_view label) {
  font_text(style_font(TextStyle::Title), label, palette::kText);
}

namespace {

// The frame (of which ImGui context) that last drew a spinner.
struct SpinnerFrame {
  const ImGuiContext* context = nullptr;
  int frame = -1;
};
// Compared on both fields, so a matching frame count from another ImGui context does not count as
// drawn.
SpinnerFrame last_spinner_frame;

}  // namespace

bool spinner_drawn_this_frame() {
  return last_spinner_frame.context == ImGui::GetCurrentContext() &&
         last_spinner_frame.frame == ImGui::GetFrameCount();
}

void spinner(float size, ImU32 colour) {
  // Recorded before drawing, so that spinner_drawn_this_frame is true for the rest of this frame.
  last_spinner_frame = {ImGui::GetCurrentContext(), ImGui::GetFrameCount()};
  ImGui::Dummy(ImVec2(size, size));
  draw_spinner(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), size, colour, ImGui::GetTime());
}

float button_width(std::string_view label) {
  // Only the text before "##" is shown and measured; with no "##", find returns npos and substr
  // keeps the whole label.
  const std::size_t id_start = label.find("##");
  const std::string_view shown = label.substr(0, id_start);
  const float text_width = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x;
  // With the theme's 14-point frame padding, a label 20 wide gives 20 + 28 = 48; anything under 40
  // is raised to 40.
  return std::max(text_width + 2.0f * ImGui::GetStyle().FramePadding.x, kMinWidgetWidth);
}

bool button(std::string_view label, std::string_view hover_text) {
  using namespace palette;
  const std::string id(label);
  // At least 28 high even when the font makes the frame shorter.
  const float height = std::max(ImGui::GetFrameHeight(), 28.0f);
  // A label wider than the row is cut at the row's edge rather than running past it.
  const float room = ImGui::GetCurrentWindow()->WorkRect.Max.x - ImGui::GetCursorScreenPos().x;
  // When the room left is under 40, kMinWidgetWidth wins and the button still runs past the edge.
  const float width = std::max(kMinWidgetWidth, std::min(button_width(label), room));
  const bool clicked = ImGui::Button(id.c_str(), ImVec2(width, height));
  probe_last_item(label);
  // A disabled button gets no extra border or tooltip and never reports a click.
  if (item_disabled()) return false;
  // ImGui has one border colour; the hovered and pressed borders are painted over it, one point
  // outside, as the widget grows when it is under the pointer.
  const bool pressed = ImGui::IsItemActive();
  if (pressed || ImGui::IsItemHovered()) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1),
                                        pressed ? kEmber : with_alpha(kAccent, 204),
                                        ImGui::GetStyle().FrameRounding + 1.0f, 0, 1.0f);
  }
  if (!hover_text.empty() && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    // Tooltip lines wrap after about 24 font sizes.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextUnformatted(hover_text.data(), hover_text.data() + hover_text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  return clicked;
}

}  // namespace zenthor

namespace zenthor {

bool checkbox(std::string_view label, bool* value) {
  // The "##" prefix hides ImGui's own label so that only the box is drawn; the label is drawn
  // after it as wrapped text.
  const std::string id = "##" + std::string(label);
  bool changed = ImGui::Checkbox(id.c_str(), value);
  probe_last_item(label);
  // The label wraps when the row is narrow; clicking it toggles like ImGui's own label does.
  ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
  ImGui::AlignTextToFramePadding();
  wrapped_text(label);
  // IsItemClicked refers to the wrapped label just drawn, so a click on the text toggles the value
  // by hand unless the item is disabled.
  if (ImGui::IsItemClicked() && !item_disabled()) {
    *value = !*value;
    changed = true;
  }
  return changed;
}

}  // namespace zenthor
