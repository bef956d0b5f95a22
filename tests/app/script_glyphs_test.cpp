// Glyphs of CJK and other scripts: noted while a frame draws them, merged into the atlas from a
// system font between frames, and the replacement character for what no font has.

#include "app/screens/script_glyphs.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/glyph_demand.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/window_frame.hpp"
#include "core/platform/system_fonts.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

// Linear search; the missing-glyph lists here hold only a few code points.
bool holds(const std::vector<char32_t>& list, char32_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

class ScriptGlyphsTest : public MainScreenFixture {
 protected:
  // The same Ready screen as the status tests, so player names drawn in the Playing now line drive
  // the glyph requests.
  ScriptGlyphsTest() {
    SyncPlan plan;
    plan.up_to_date = 1;
    set_ready(sample_manifest(), plan);
    state().server_status.address = "127.0.0.1:28960";
  }

  // player_count follows the list size so the count line matches the names.
  void show_players(std::vector<std::string> players) {
    ServerStatus status;
    status.hostname = "Red Server";
    status.map = "mp_crash";
    status.player_count = static_cast<int>(players.size());
    status.players = std::move(players);
    status.max_players = 24;
    status.ping = 42;
    state().server_status.value = status;
  }

  // One whole window frame as the launcher draws it; what it asks of the run loop.
  ScreensOutcome window_frame() {
    // bare_frame draws the whole window through draw_screens; the outcome carries the code points
    // that frame found missing.
    ScreensOutcome outcome;
    runner_.bare_frame([&] { outcome = draw_screens(*app_); });
    return outcome;
  }

  // Every font of the atlas, the theme's and the toolkit's own.
  static std::vector<ImFont*> all_fonts() {
    // A copy of the font pointers in atlas order, so the state before and after a rebuild can be
    // compared font by font.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    return {atlas.Fonts.begin(), atlas.Fonts.end()};
  }

  // Built from the platform's script fallback fonts: has_glyph says whether any of them covers a
  // code point, and add merges code points into the atlas and returns whether it rebuilt.
  ScriptGlyphs glyphs_{platform::script_fallback_fonts()};
};

TEST_F(ScriptGlyphsTest, ANameInChineseIsInTheAtlasOfTheNextFrame) {
  // The test needs an installed font with these characters; without one it is skipped rather than
  // failed.
  if (!glyphs_.has_glyph(U'玩') || !glyphs_.has_glyph(U'家')) {
    GTEST_SKIP() << "no installed font has Chinese glyphs (Debian: fonts-wqy-microhei)";
  }
  std::vector<bool> had_cyrillic;
  for (ImFont* font : all_fonts()) {
    ASSERT_EQ(font->FindGlyphNoFallback(u'玩'), nullptr) << "the first atlas holds no CJK";
    // Records per font whether Cyrillic was present, to check that the rebuild keeps it.
    had_cyrillic.push_back(font->FindGlyphNoFallback(u'И') != nullptr);
  }
  show_players({"玩家", "Иван"});
  window_frame();  // the action bar measures itself first
  // Only the second frame's outcome is used.
  const ScreensOutcome first = window_frame();
  EXPECT_TRUE(holds(first.missing_glyphs, U'玩'));
  EXPECT_TRUE(holds(first.missing_glyphs, U'家'));
  EXPECT_FALSE(holds(first.missing_glyphs, U'И')) << "Cyrillic is in the first atlas";

  ASSERT_TRUE(glyphs_.add(first.missing_glyphs));

  // Every font in the atlas, not just the body font, must receive the new glyphs with a nonzero
  // width; i walks had_cyrillic in the same order.
  for (std::size_t i = 0; ImFont * font : all_fonts()) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(u'玩');
    ASSERT_NE(glyph, nullptr) << font->GetDebugName();
    EXPECT_GT(glyph->X1 - glyph->X0, 0.0f) << "drawn, not blank: " << font->GetDebugName();
    EXPECT_NE(font->FindGlyphNoFallback(u'家'), nullptr) << font->GetDebugName();
    EXPECT_EQ(font->FindGlyphNoFallback(u'И') != nullptr, had_cyrillic[i++])
        << "the rebuild keeps what each font had: " << font->GetDebugName();
  }
  EXPECT_NE(style_font(TextStyle::Body), nullptr);
  // FindGlyph returning the same glyph as the no-fallback lookup shows the body font draws the
  // real character, not its fallback.
  EXPECT_EQ(style_font(TextStyle::Body)->FindGlyph(u'玩'),
            style_font(TextStyle::Body)->FindGlyphNoFallback(u'玩'));

  const ScreensOutcome next = window_frame();
  // The glyphs are now present, so the following frame reports none.
  EXPECT_TRUE(next.missing_glyphs.empty()) << "nothing is asked for twice";
  EXPECT_TRUE(in_order(screen_text(), {"Playing now: 玩家, Иван"}));
}

TEST_F(ScriptGlyphsTest, OnlyTheGlyphsThatAppearedAreAdded) {
  if (!glyphs_.has_glyph(U'玩') || !glyphs_.has_glyph(U'中')) {
    GTEST_SKIP() << "no installed font has Chinese glyphs (Debian: fonts-wqy-microhei)";
  }
  show_players({"玩"});
  window_frame();
  ASSERT_TRUE(glyphs_.add(window_frame().missing_glyphs));
  EXPECT_NE(style_font(TextStyle::Body)->FindGlyphNoFallback(u'玩'), nullptr);
  // Only code points that were drawn are merged; 中 never appeared on screen.
  EXPECT_EQ(style_font(TextStyle::Body)->FindGlyphNoFallback(u'中'), nullptr)
      << "a glyph nobody drew stays out of the atlas";
  // The next frame reports nothing missing, so add has nothing new and returns false.
  EXPECT_FALSE(glyphs_.add(window_frame().missing_glyphs)) << "no rebuild without news";
}

// Code points no installed font has: drawn as U+FFFD, and asked for only once.
TEST_F(ScriptGlyphsTest, WhatNoFontHasIsDrawnAsTheReplacementCharacter) {
  // Each case pairs a code point with its UTF-8 form, shown after an "x" in a player name.
  struct Case {
    const char* what;
    char32_t code_point;
    const char* utf8;
  };
  const Case cases[] = {
      {"an unassigned Greek code point", U'\u0378', "\xCD\xB8"},
      {"a noncharacter", U'\uFFFE', "\xEF\xBF\xBE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Precondition for the case: no fallback font covers the code point.
    ASSERT_FALSE(glyphs_.has_glyph(c.code_point));
    show_players({std::string("x") + c.utf8});
    window_frame();
    const ScreensOutcome outcome = window_frame();
    ASSERT_TRUE(holds(outcome.missing_glyphs, c.code_point));
    // No font has the code point, so add returns false, and a second call with the same list also
    // returns false instead of retrying.
    EXPECT_FALSE(glyphs_.add(outcome.missing_glyphs)) << "nothing to add, no rebuild";
    EXPECT_FALSE(glyphs_.add(outcome.missing_glyphs));
    ImFont* body = style_font(TextStyle::Body);
    // The body font falls back to U+FFFD, so the missing code point resolves to the same glyph as
    // the replacement character.
    EXPECT_EQ(body->FallbackChar, IM_UNICODE_CODEPOINT_INVALID);
    EXPECT_EQ(body->FindGlyph(static_cast<ImWchar>(c.code_point)),
              body->FindGlyphNoFallback(IM_UNICODE_CODEPOINT_INVALID));
  }
}

}  // namespace
}  // namespace zenthor::test
