#pragma once

#include <imgui.h>

#include <array>

// The launcher's look: fonts, text styles, widget colours and spacing.

namespace zenthor {

enum class TextStyle {
  Small,      // proportional 12
  Body,       // proportional 14.5 (the default font)
  Monospace,  // the toolkit's own font at 13
  Button,     // proportional 14.5
  Heading,    // display 24
  Title,      // display 31
  Section,    // display 16
};

// Fixed widget sizes the screens share.
inline constexpr float kSliderWidth = 170.0f;
inline constexpr float kTextFieldWidth = 280.0f;
inline constexpr float kMinWidgetWidth = 40.0f;

// The launcher's fonts in one atlas.
struct ThemeFonts {
  struct Sized {
    float size = 0;
    ImFont* font = nullptr;
  };
  const ImFontAtlas* atlas = nullptr;
  ImFont* small = nullptr;
  ImFont* body = nullptr;
  ImFont* monospace = nullptr;
  std::array<Sized, 3> bold{};
  std::array<Sized, 4> display{};
};

// Replaces what `atlas` holds with the launcher's fonts and rasterises them: the slow part of the
// start. It needs neither graphics nor an ImGui context, so it may run on another thread while
// the window opens, as long as no ImGui context exists meanwhile (ImGui counts allocations in
// the current one). The atlas is then handed to the context: ImGui::CreateContext(&atlas).
ThemeFonts build_theme_fonts(ImFontAtlas& atlas);

// Makes `fonts`, which must be in the current context's atlas, the ones the screens draw with,
// and installs the colour scheme and spacing. The same scheme serves dark and light themes.
void install_theme(const ThemeFonts& fonts);
// Adds the fonts to the current context's atlas (the renderer builds it on the first frame) and
// installs them with the colours and spacing.
void install_theme();

// The font of a text style; the default font when install_theme has not run on this atlas.
ImFont* style_font(TextStyle style);
// The bold family at 14.5, 12.5 or 10.5 (the nearest of those).
ImFont* bold_font(float size = 14.5f);
// The display family at 16, 23, 24 or 31 (the nearest of those).
ImFont* display_font(float size);

}  // namespace zenthor
