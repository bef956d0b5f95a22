#pragma once

#include <imgui.h>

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

// Adds the fonts to the current context's atlas (the renderer builds it on the first frame) and
// installs the colour scheme and spacing. The same scheme serves dark and light system themes.
void install_theme();

// The font of a text style; the default font when install_theme has not run on this atlas.
ImFont* style_font(TextStyle style);
// The bold family at 14.5, 12.5 or 10.5 (the nearest of those).
ImFont* bold_font(float size = 14.5f);
// The display family at 16, 23, 24 or 31 (the nearest of those).
ImFont* display_font(float size);

}  // namespace zenthor
