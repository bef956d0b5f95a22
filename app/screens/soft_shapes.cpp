/*
 * Paints soft visuals straight into an ImGui draw list. draw_glow stacks translucent rounded
 * rectangles to imitate a blur. The text helpers place text at a chosen point, report glyphs the
 * font lacks and echo the text to ImGui's log. draw_spinner strokes an arc whose start and length
 * change with time.
 */
#include "app/screens/soft_shapes.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/screens/glyph_demand.hpp"

namespace zenthor {

void draw_glow(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, float blur, ImU32 colour) {
  const float alpha = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
  if (alpha <= 0.0f) return;
  // A blur under half a point is drawn as one solid rectangle.
  if (blur <= 0.5f) {
    list->AddRectFilled(min, max, colour, rounding);
    return;
  }
  // Layers spread evenly from blur/2 inside the edge to blur/2 outside; a point covered by all
  // of them reaches the full opacity, so the edge fades out roughly linearly.
  const int layers = std::clamp(static_cast<int>(blur / 4.0f), 4, 16);
  // Chosen so that `layers` stacked copies compound back to `alpha`: 1 - (1 - a)^n = alpha. An
  // alpha of 0.5 over 4 layers gives about 0.159 each.
  const float layer_alpha = 1.0f - std::pow(1.0f - alpha, 1.0f / static_cast<float>(layers));
  // The layer alpha is at least 1, so a faint glow never rounds to invisible layers.
  const ImU32 layer_colour =
      (colour & ~IM_COL32_A_MASK) |
      (static_cast<ImU32>(std::clamp(layer_alpha * 255.0f + 0.5f, 1.0f, 255.0f))
       << IM_COL32_A_SHIFT);
  for (int i = 0; i < layers; ++i) {
    // Layer 0 sits nearest blur/2 inside the edge and the last nearest blur/2 outside. Each
    // layer's corner rounding grows or shrinks with it.
    const float grow =
        -blur / 2.0f + blur * (static_cast<float>(i) + 0.5f) / static_cast<float>(layers);
    const ImVec2 a(min.x - grow, min.y - grow);
    const ImVec2 b(max.x + grow, max.y + grow);
    // Inner layers that would shrink below one point are skipped.
    if (b.x - a.x < 1.0f || b.y - a.y < 1.0f) continue;
    list->AddRectFilled(a, b, layer_colour, std::max(0.0f, rounding + grow));
  }
}

void draw_logged_text(ImDrawList* list, ImFont* font, ImVec2 pos, ImU32 colour,
                      std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  note_missing_glyphs(font, text);
  list->AddText(font, font->FontSize, pos, colour, begin, end);
  if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&pos, begin, end);
}

void draw_logged_text_centred(ImDrawList* list, ImFont* font, ImVec2 min, ImVec2 max, ImU32 colour,
                              std::string_view text) {
  const ImVec2 size =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // Floored so centred text lands on whole pixels.
  const ImVec2 pos(std::floor(min.x + (max.x - min.x - size.x) * 0.5f),
                   std::floor(min.y + (max.y - min.y - size.y) * 0.5f));
  // Text larger than the rectangle is clipped to it.
  list->PushClipRect(min, max, true);
  draw_logged_text(list, font, pos, colour, text);
  list->PopClipRect();
}

void draw_spinner(ImDrawList* list, ImVec2 min, float size, ImU32 colour, double time) {
  const float thickness = std::max(1.5f, size / 8.0f);
  const float radius = size * 0.5f - thickness;
  const ImVec2 centre(min.x + size * 0.5f, min.y + size * 0.5f);
  // The start angle turns at 4.2 radians a second, wrapped into one turn. The sweep breathes
  // between 0.4π and 1.5π.
  const float start = static_cast<float>(std::fmod(time * 4.2, 2.0 * IM_PI));
  const float sweep = static_cast<float>(IM_PI * (0.95 + 0.55 * std::sin(time * 2.1)));
  list->PathArcTo(centre, radius, start, start + sweep, 24);
  list->PathStroke(colour, 0, thickness);
}

}  // namespace zenthor
