/*
 * Holds the launcher's fixed colours as compile-time ImU32 values packed with IM_COL32, plus
 * helpers that swap a colour's opacity and convert it to ImGui's float form.
 */
#pragma once

#include <imgui.h>

// The launcher's "ember" colours. Every screen takes its colours from here.

namespace zenthor::palette {

inline constexpr ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

inline constexpr ImU32 kText = rgba(234, 232, 229);
inline constexpr ImU32 kWeakText = rgba(152, 155, 162);
inline constexpr ImU32 kPanelFill = rgba(11, 11, 13);
inline constexpr ImU32 kFooterFill = rgba(15, 16, 19);
inline constexpr ImU32 kCardFill = rgba(21, 22, 26);
inline constexpr ImU32 kDeepFill = rgba(13, 14, 17);
inline constexpr ImU32 kFaintFill = rgba(25, 26, 31);
inline constexpr ImU32 kBorder = rgba(46, 49, 56);
inline constexpr ImU32 kAccent = rgba(255, 138, 42);
inline constexpr ImU32 kEmber = rgba(255, 90, 31);
inline constexpr ImU32 kWarning = rgba(255, 176, 0);
inline constexpr ImU32 kSuccess = rgba(104, 214, 122);
inline constexpr ImU32 kError = rgba(255, 92, 74);

// Widget fills by state.
inline constexpr ImU32 kWidgetFill = rgba(29, 31, 36);
inline constexpr ImU32 kWidgetHoveredFill = rgba(40, 43, 50);
inline constexpr ImU32 kWidgetPressedFill = rgba(78, 40, 24);

// The same colour at another opacity (0..255).
inline constexpr ImU32 with_alpha(ImU32 colour, int alpha) {
  // Clears the alpha byte and writes the new one, masked to its low 8 bits, so 256 wraps to 0.
  // Example: with_alpha(kEmber, 115) keeps 255, 90, 31 at about 45% opacity.
  return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xFF) << IM_COL32_A_SHIFT);
}

inline ImVec4 to_vec4(ImU32 colour) { return ImGui::ColorConvertU32ToFloat4(colour); }

}  // namespace zenthor::palette
