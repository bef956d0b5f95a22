#pragma once

#include <imgui.h>

#include <string_view>
#include <vector>

// Code points a frame drew that its fonts lack. The atlas holds Latin, Greek and Cyrillic only,
// so that the first frame comes quickly; names and messages in other scripts are noted here
// while they are drawn, and the run loop adds their glyphs between frames (ScriptGlyphs).
//
// This is a per-frame output of drawing, like the recorded action: noting changes nothing the
// frame shows, and the list belongs to the current frame of the current context only.

namespace zenthor {

// Notes each code point of `text` that `font` has no glyph for.
void note_missing_glyphs(const ImFont* font, std::string_view text);

// What this frame noted so far, each code point once, in the order first drawn.
std::vector<char32_t> glyphs_missing_this_frame();

}  // namespace zenthor
