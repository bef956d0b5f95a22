#include "app/screens/theme.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "app/screens/palette.hpp"
#include "assets/font_display.hpp"
#include "assets/font_inter.hpp"
#include "assets/font_inter_bold.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/system_fonts.hpp"

namespace zenthor {

namespace {

// The fonts of the atlas install_theme last installed. Looked up by atlas so that a stale table
// (another context, a cleared atlas) falls back to the default font instead of dangling.
ThemeFonts g_fonts;

// Players' names come in many scripts: Latin with its extensions A and B, Greek, Cyrillic (with
// its supplement), general punctuation (dashes, the ellipsis), arrows, and the replacement
// character that invalid text and glyphs beyond these show as.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2010,
                                    0x205E, 0x2190, 0x2193, 0xFFFD, 0xFFFD, 0};
// The embedded faces lack U+FFFD; a system font lends it when one is installed.
constexpr ImWchar kReplacementRange[] = {0xFFFD, 0xFFFD, 0};

// Merges U+FFFD from a system font into the font added last, so that it never shows as "?".
void add_replacement_character(ImFontAtlas& atlas, float size) {
  static const std::optional<std::filesystem::path> file = platform::replacement_character_font();
  if (!file) return;
  ImFontConfig config;
  config.MergeMode = true;
  config.OversampleH = 2;
  config.OversampleV = 1;
  std::snprintf(config.Name, sizeof config.Name, "replacement %.1f", static_cast<double>(size));
  // ImGui opens the file by its UTF-8 name on every system.
  atlas.AddFontFromFileTTF(platform::path_to_utf8(*file).c_str(), size, &config, kReplacementRange);
}

ImFont* add_font(ImFontAtlas& atlas, std::span<const unsigned char> bytes, float size,
                 const char* name, bool merge = false) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are built into the program
  config.OversampleH = 2;
  config.OversampleV = 1;
  config.MergeMode = merge;
  std::snprintf(config.Name, sizeof config.Name, "%s %.1f", name, static_cast<double>(size));
  // ImGui only reads the bytes; the cast is its C-style interface.
  void* data = const_cast<unsigned char*>(bytes.data());
  ImFont* font =
      atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size, &config, kGlyphRanges);
  if (!merge) add_replacement_character(atlas, size);
  return font;
}

bool table_is_current() {
  return ImGui::GetCurrentContext() != nullptr && g_fonts.atlas == ImGui::GetIO().Fonts &&
         g_fonts.body != nullptr;
}

template <std::size_t N>
ImFont* nearest(const std::array<ThemeFonts::Sized, N>& fonts, float size) {
  if (!table_is_current()) return ImGui::GetFont();
  const ThemeFonts::Sized* best = &fonts[0];
  for (const ThemeFonts::Sized& f : fonts) {
    if (std::abs(f.size - size) < std::abs(best->size - size)) best = &f;
  }
  return best->font;
}

// Replaces what `atlas` holds with the launcher's fonts; their pixels come when it is built.
ThemeFonts add_theme_fonts(ImFontAtlas& atlas) {
  atlas.Clear();
  ThemeFonts fonts;
  fonts.atlas = &atlas;
  fonts.body = add_font(atlas, assets::font_inter(), 14.5f, "inter");
  fonts.small = add_font(atlas, assets::font_inter(), 12.0f, "inter");
  for (std::size_t i = 0; const float size : {14.5f, 12.5f, 10.5f}) {
    fonts.bold[i++] = {size, add_font(atlas, assets::font_inter_bold(), size, "inter-bold")};
  }
  for (std::size_t i = 0; const float size : {16.0f, 23.0f, 24.0f, 31.0f}) {
    ImFont* font = add_font(atlas, assets::font_display(), size, "display");
    // Glyphs the display face lacks come from the bold text face.
    add_font(atlas, assets::font_inter_bold(), size, "inter-bold", /*merge=*/true);
    fonts.display[i++] = {size, font};
  }
  ImFontConfig mono;
  mono.SizePixels = 13.0f;
  fonts.monospace = atlas.AddFontDefault(&mono);
  return fonts;
}

void install_colours(ImGuiStyle& style) {
  using namespace palette;
  ImVec4* c = style.Colors;
  ImGui::StyleColorsDark(&style);
  c[ImGuiCol_Text] = to_vec4(kText);
  c[ImGuiCol_TextDisabled] = to_vec4(kWeakText);
  c[ImGuiCol_WindowBg] = to_vec4(kCardFill);
  c[ImGuiCol_ChildBg] = to_vec4(rgba(0, 0, 0, 0));
  c[ImGuiCol_PopupBg] = to_vec4(kCardFill);
  c[ImGuiCol_Border] = to_vec4(kBorder);
  c[ImGuiCol_BorderShadow] = to_vec4(rgba(0, 0, 0, 0));
  c[ImGuiCol_FrameBg] = to_vec4(kDeepFill);
  c[ImGuiCol_FrameBgHovered] = to_vec4(kWidgetHoveredFill);
  c[ImGuiCol_FrameBgActive] = to_vec4(kWidgetPressedFill);
  c[ImGuiCol_TitleBg] = to_vec4(kPanelFill);
  c[ImGuiCol_TitleBgActive] = to_vec4(kPanelFill);
  c[ImGuiCol_TitleBgCollapsed] = to_vec4(kPanelFill);
  c[ImGuiCol_MenuBarBg] = to_vec4(kPanelFill);
  c[ImGuiCol_ScrollbarBg] = to_vec4(rgba(0, 0, 0, 0));
  c[ImGuiCol_ScrollbarGrab] = to_vec4(kBorder);
  c[ImGuiCol_ScrollbarGrabHovered] = to_vec4(rgba(70, 74, 84));
  c[ImGuiCol_ScrollbarGrabActive] = to_vec4(with_alpha(kAccent, 204));
  c[ImGuiCol_CheckMark] = to_vec4(kAccent);
  c[ImGuiCol_SliderGrab] = to_vec4(kAccent);
  c[ImGuiCol_SliderGrabActive] = to_vec4(kEmber);
  c[ImGuiCol_Button] = to_vec4(kWidgetFill);
  c[ImGuiCol_ButtonHovered] = to_vec4(kWidgetHoveredFill);
  c[ImGuiCol_ButtonActive] = to_vec4(kWidgetPressedFill);
  // Selected items (the Settings toggle, selections in lists) use the selection colour.
  c[ImGuiCol_Header] = to_vec4(with_alpha(kEmber, 115));
  c[ImGuiCol_HeaderHovered] = to_vec4(kWidgetHoveredFill);
  c[ImGuiCol_HeaderActive] = to_vec4(kWidgetPressedFill);
  c[ImGuiCol_Separator] = to_vec4(kBorder);
  c[ImGuiCol_SeparatorHovered] = to_vec4(with_alpha(kAccent, 204));
  c[ImGuiCol_SeparatorActive] = to_vec4(kEmber);
  c[ImGuiCol_ResizeGrip] = to_vec4(rgba(0, 0, 0, 0));
  c[ImGuiCol_ResizeGripHovered] = to_vec4(with_alpha(kAccent, 204));
  c[ImGuiCol_ResizeGripActive] = to_vec4(kEmber);
  c[ImGuiCol_Tab] = to_vec4(kWidgetFill);
  c[ImGuiCol_TabHovered] = to_vec4(kWidgetHoveredFill);
  c[ImGuiCol_TabActive] = to_vec4(kWidgetPressedFill);
  c[ImGuiCol_TabUnfocused] = to_vec4(kWidgetFill);
  c[ImGuiCol_TabUnfocusedActive] = to_vec4(kWidgetFill);
  c[ImGuiCol_PlotHistogram] = to_vec4(kEmber);
  c[ImGuiCol_TextSelectedBg] = to_vec4(with_alpha(kEmber, 115));
  c[ImGuiCol_DragDropTarget] = to_vec4(kWarning);
  c[ImGuiCol_NavHighlight] = to_vec4(kAccent);
  c[ImGuiCol_ModalWindowDimBg] = to_vec4(rgba(0, 0, 0, 140));
}

void install_spacing(ImGuiStyle& style) {
  style.WindowRounding = 10.0f;
  style.WindowBorderSize = 1.0f;
  style.ChildRounding = 8.0f;
  style.ChildBorderSize = 1.0f;
  style.PopupRounding = 8.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameRounding = 7.0f;
  style.FrameBorderSize = 1.0f;
  style.GrabRounding = 7.0f;
  style.ScrollbarRounding = 7.0f;
  style.TabRounding = 7.0f;
  style.ItemSpacing = ImVec2(8.0f, 6.0f);
  style.FramePadding = ImVec2(14.0f, 7.0f);
  style.GrabMinSize = 14.0f;
}

}  // namespace

ThemeFonts build_theme_fonts(ImFontAtlas& atlas) {
  ThemeFonts fonts = add_theme_fonts(atlas);
  // The renderer's back end asks for RGBA pixels: have them converted here too.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  return fonts;
}

void install_theme(const ThemeFonts& fonts) {
  g_fonts = fonts;
  ImGui::GetIO().FontDefault = fonts.body;
  ImGuiStyle& style = ImGui::GetStyle();
  install_colours(style);
  install_spacing(style);
}

void install_theme() { install_theme(add_theme_fonts(*ImGui::GetIO().Fonts)); }

ImFont* style_font(TextStyle style) {
  if (!table_is_current()) return ImGui::GetFont();
  switch (style) {
    case TextStyle::Small:
      return g_fonts.small;
    case TextStyle::Monospace:
      return g_fonts.monospace;
    case TextStyle::Heading:
      return display_font(24.0f);
    case TextStyle::Title:
      return display_font(31.0f);
    case TextStyle::Section:
      return display_font(16.0f);
    case TextStyle::Body:
    case TextStyle::Button:
      break;
  }
  return g_fonts.body;
}

ImFont* bold_font(float size) { return nearest(g_fonts.bold, size); }

ImFont* display_font(float size) { return nearest(g_fonts.display, size); }

}  // namespace zenthor
