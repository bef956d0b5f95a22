/*
 * Draws the theme's widgets in ImGui frames through ScreenFixture and checks what reaches the draw
 * data. The checks cover item rectangles, which draw commands use the ember gradient texture and
 * the extent and u coordinates of that texture, the visible text, and click results. The font test
 * looks up glyphs directly in the fonts the theme installed. Progress bar widths are read from
 * inside the same frame, so the expected fill can be stated as a share of the available width.
 */
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/widgets.hpp"
#include "tests/app/screens_draw_data.hpp"
#include "tests/app/screens_fixture.hpp"

namespace zenthor::test {
namespace {

// An empty subclass, so these tests run under their own suite name on top of ScreenFixture.
class Widgets : public ScreenFixture {};

// Filled shapes carry an anti-aliasing fringe of half a point on each side.
constexpr float kFringe = 1.0f;

// Players are named in many scripts: every face of the theme draws Latin Extended-B, Greek and
// Cyrillic, and shows the replacement character rather than "?" for invalid text.
TEST_F(Widgets, EveryFontDrawsGreekCyrillicLatinExtendedBAndTheReplacementCharacter) {
  const std::pair<const char*, ImFont*> fonts[] = {
      {"body", style_font(TextStyle::Body)},
      {"bold", bold_font()},
      {"display", display_font(31.0f)},
  };
  // FindGlyphNoFallback returns null for a missing glyph instead of substituting the fallback, so
  // each lookup shows whether that face really contains the character.
  const ImWchar characters[] = {u'И', u'в', u'Ω', u'λ', u'ș', u'ƒ', u'Ґ'};
  for (const auto& [name, font] : fonts) {
    for (const ImWchar c : characters) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << name << " U+" << std::hex << c;
    }
  }
  // The replacement-character checks run only on machines where this DejaVu Sans file is present.
  if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    for (const auto& [name, font] : fonts) {
      EXPECT_NE(font->FindGlyphNoFallback(0xFFFD), nullptr) << name;
      EXPECT_EQ(font->FallbackChar, 0xFFFD) << name;
    }
  }
}

TEST_F(Widgets, BigButtonIs236By50AndClicks) {
  int clicks = 0;
  const auto draw_button = [&] { clicks += big_button("PLAY") ? 1 : 0; };
  EXPECT_TRUE(in_order(draw(draw_button), {"PLAY"}));
  const ProbedItem button = item("PLAY");
  EXPECT_FLOAT_EQ(button.max.x - button.min.x, 236.0f);
  EXPECT_FLOAT_EQ(button.max.y - button.min.y, 50.0f);
  // At least one draw command textured with the ember gradient shows that the enabled button body
  // is painted with it.
  EXPECT_GE(textured_extent(theme_textures().ember_gradient).commands, 1) << "gradient body";
  click("PLAY", draw_button);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ADisabledBigButtonHasNoGradientAndNeverClicks) {
  int clicks = 0;
  const auto draw_button = [&] { clicks += big_button("PLAY", false) ? 1 : 0; };
  draw(draw_button);
  EXPECT_FALSE(item("PLAY").enabled);
  // With the button disabled, no command may use the gradient at all.
  EXPECT_EQ(textured_extent(theme_textures().ember_gradient).commands, 0);
  click("PLAY", draw_button);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Widgets, AProgressBarAtOnePercentStillShowsAFillAsWideAsItIsHigh) {
  // A 1% fill would be a sliver; the checks below expect it widened to the bar's 24-point height.
  // max_u shows which slice of the gradient it samples.
  draw([] { progress_bar(0.01f, "1 / 100", 24.0f); });
  const TexturedExtent fill = textured_extent(theme_textures().ember_gradient);
  ASSERT_GE(fill.commands, 1);
  EXPECT_NEAR(fill.max.x - fill.min.x - kFringe, 24.0f, 0.01f);
  EXPECT_NEAR(fill.max.y - fill.min.y - kFringe, 24.0f, 0.01f);
  EXPECT_NEAR(fill.max_u, 0.05f, 1e-6f) << "the gradient's leftmost 5 %";
}

TEST_F(Widgets, AProgressBarFillsItsShareOfTheWidthWithThatShareOfTheGradient) {
  float width = 0.0f;
  const std::string text = draw([&] {
    // The width is read inside the frame just before the bar is drawn, so it is the width the bar
    // spans.
    width = ImGui::GetContentRegionAvail().x;
    progress_bar(0.5f, "5 / 10", 24.0f);
  });
  EXPECT_TRUE(in_order(text, {"5 / 10"}));
  const TexturedExtent fill = textured_extent(theme_textures().ember_gradient);
  // Half the width and u = 0.5 together show that the fill's share of the width and its share of
  // the gradient match.
  EXPECT_NEAR(fill.max.x - fill.min.x - kFringe, width / 2, 0.01f);
  EXPECT_NEAR(fill.max_u, 0.5f, 1e-6f);
}

TEST_F(Widgets, AProgressBarClampsItsFractionAndDrawsNoFillForNoneOrNotANumber) {
  float width = 0.0f;
  draw([&] {
    width = ImGui::GetContentRegionAvail().x;
    // A fraction of 7.0 must clamp to 1, which gives the full width and u = 1.0 below.
    progress_bar(7.0f, "", 12.0f);
  });
  const TexturedExtent full = textured_extent(theme_textures().ember_gradient);
  EXPECT_NEAR(full.max.x - full.min.x - kFringe, width, 0.01f);
  EXPECT_NEAR(full.max_u, 1.0f, 1e-6f);
  // No value, NaN, zero and a negative fraction must each draw no fill command at all.
  for (const std::optional<float> fraction :
       {std::optional<float>(), std::optional<float>(std::nanf("")), std::optional<float>(0.0f),
        std::optional<float>(-2.0f)}) {
    draw([&] { progress_bar(fraction, "", 12.0f); });
    EXPECT_EQ(textured_extent(theme_textures().ember_gradient).commands, 0);
  }
}

TEST_F(Widgets, TitlesBadgesCardsAndSpinnerShowTheirText) {
  const std::string text = draw([] {
    section_title("MESSAGE OF THE DAY");
    pill_badge("Offline mode", IM_COL32(255, 176, 0, 255));
    // card takes a callable that draws its contents inside the card's frame.
    card(CardVariant::Warning, [] { ImGui::TextUnformatted("inside"); });
    heading("Checking your files");
    spinner(20.0f, IM_COL32(255, 90, 31, 255));
  });
  EXPECT_TRUE(
      in_order(text, {"MESSAGE OF THE DAY", "Offline mode", "inside", "Checking your files"}));
}

TEST_F(Widgets, ACardWrapsLongTextInsideItsInnerEdge) {
  ImVec2 card_text_max;
  float right = 0.0f;
  draw([&] {
    // The right edge of the content region, measured where the card starts.
    right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    card(CardVariant::Neutral, [&] {
      ImGui::TextWrapped("%s", std::string(400, 'w').c_str());
      // In ImGui a wrap position of 0.0f wraps at the edge of the content region, so this text has
      // to wrap inside the card's padding.
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(
          "a long sentence that goes on and on and on, and on and on and on, "
          "well past the card's edge, and then on a bit more for good measure");
      ImGui::PopTextWrapPos();
      card_text_max = ImGui::GetItemRectMax();
    });
  });
  // The text must end 14 points inside the outer right edge, with half a point allowed for
  // rounding.
  EXPECT_LE(card_text_max.x, right - 14.0f + 0.5f);
  // No item may be reported as running past the right edge.
  EXPECT_EQ(first_right_overflow(), "");
}

}  // namespace
}  // namespace zenthor::test
