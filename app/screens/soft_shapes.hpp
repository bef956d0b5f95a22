#pragma once

#include <imgui.h>

#include <string_view>

// Painting helpers ImGui 1.86 lacks: blurred glows, a busy indicator and custom-placed text that
// still shows up in ImGui's text log.

namespace zenthor {

// A rounded rectangle blurred over `blur` points (half inside its edge, half outside), drawn as
// layers of translucent rounded rectangles. `colour`'s alpha is the opacity at the centre.
void draw_glow(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, float blur, ImU32 colour);

// Text painted at `pos` in `font` at the font's own size; written to the log like a widget's.
void draw_logged_text(ImDrawList* list, ImFont* font, ImVec2 pos, ImU32 colour,
                      std::string_view text);

// The same text centred in a rectangle.
void draw_logged_text_centred(ImDrawList* list, ImFont* font, ImVec2 min, ImVec2 max, ImU32 colour,
                              std::string_view text);

// Paints a turning arc inside the square at `min` with side `size`.
void draw_spinner(ImDrawList* list, ImVec2 min, float size, ImU32 colour, double time);

}  // namespace zenthor
