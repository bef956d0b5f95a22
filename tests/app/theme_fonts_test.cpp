// The launcher rasterises its fonts on a worker while the window opens, before any ImGui context
// exists, and hands the atlas to the context made afterwards.

#include <imgui.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "app/screens/theme.hpp"
#include "tests/support/imgui_frame_runner.hpp"

namespace zenthor {
namespace {

TEST(ThemeFonts, BuiltOnAnotherThreadWithoutAContextAndHandedToTheContextMadeAfterwards) {
  // As at the launcher's start: no context is current while the worker runs.
  ImGuiContext* const previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(nullptr);
  ImFontAtlas atlas;
  ThemeFonts fonts;
  std::thread worker([&] { fonts = build_theme_fonts(atlas); });
  worker.join();
  ASSERT_TRUE(atlas.IsBuilt());
  EXPECT_NE(atlas.TexPixelsRGBA32, nullptr) << "the pixels the renderer uploads are ready";

  ImGuiContext* context = ImGui::CreateContext(&atlas);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(400, 300);
  io.DeltaTime = test::ImGuiFrameRunner::kFrameSeconds;
  install_theme(fonts);
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));

  EXPECT_EQ(style_font(TextStyle::Body), fonts.body);
  EXPECT_EQ(style_font(TextStyle::Monospace), fonts.monospace);
  EXPECT_EQ(bold_font(12.0f), fonts.bold[1].font);
  EXPECT_EQ(display_font(30.0f), fonts.display[3].font);
  EXPECT_EQ(io.FontDefault, fonts.body);
  for (const ImFont* font : {fonts.body, fonts.bold[0].font, fonts.display[0].font}) {
    EXPECT_NE(font->FindGlyphNoFallback(u'Ж'), nullptr);
  }

  ImGui::NewFrame();
  EXPECT_EQ(ImGui::GetFont(), fonts.body) << "frames draw with the handed-over atlas";
  ImGui::Text("Иван");
  ImGui::Render();
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  EXPECT_TRUE(atlas.IsBuilt()) << "the context never owned the atlas";
}

}  // namespace
}  // namespace zenthor
