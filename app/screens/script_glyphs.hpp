#pragma once

#include <imgui.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

// Glyphs of CJK and other scripts, merged into the font atlas from system fonts when a frame
// draws them (see glyph_demand.hpp). Only the code points that appeared are added, so the atlas
// stays small and the first frame is not delayed; a code point no installed font has keeps
// showing as the replacement character.

namespace zenthor {

class ScriptGlyphs {
 public:
  // `fonts` are tried in order: the first that has a glyph lends it. Files are read only once a
  // code point needs them.
  explicit ScriptGlyphs(std::vector<std::filesystem::path> fonts);
  ~ScriptGlyphs();
  ScriptGlyphs(const ScriptGlyphs&) = delete;
  ScriptGlyphs& operator=(const ScriptGlyphs&) = delete;

  // Merges the glyphs for `code_points` that the fonts have into every font of the current
  // context's atlas and rebuilds its pixels. Call between frames only, never between NewFrame
  // and Render. Returns whether the atlas changed: its texture must then be uploaded again.
  // Code points asked for before are skipped, so a code point no font has costs nothing.
  bool add(std::span<const char32_t> code_points);

  // Whether one of the fonts has a glyph for `c` (reading font files as needed).
  bool has_glyph(char32_t c) { return source_for(c) != nullptr; }

 private:
  struct Source;
  // The first font that has a glyph for `c`, or nullptr.
  Source* source_for(char32_t c);

  std::vector<std::unique_ptr<Source>> sources_;
  std::unordered_set<char32_t> asked_;
  // The atlas keeps pointers to these ranges for every later rebuild.
  std::deque<std::vector<ImWchar>> ranges_;
};

}  // namespace zenthor
