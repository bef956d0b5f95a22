#include "app/screens/script_glyphs.hpp"

#include <stb_truetype.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/platform/file_reader.hpp"

namespace zenthor {

// One system font file, read on first use. Its bytes live as long as the atlas uses them.
struct ScriptGlyphs::Source {
  std::filesystem::path file;
  bool read = false;
  std::vector<unsigned char> bytes;  // empty when the file could not be read or parsed
  stbtt_fontinfo info{};
  std::vector<char32_t> lent;  // code points it gives, not yet in the atlas

  // A font that cannot be read or parsed lends nothing; its text keeps the replacement glyph.
  void load();
};

namespace {

// Every font of the atlas gets each glyph: a text of thousands of distinct characters (a long
// message in Chinese) would otherwise grow the texture without bound. Beyond this, characters
// show as the replacement character.
constexpr std::size_t kMaxCodePoints = 2048;

std::optional<std::vector<unsigned char>> read_whole_file(const std::filesystem::path& file) {
  auto reader = platform::FileReader::open(file);
  if (!reader) return std::nullopt;
  std::vector<unsigned char> bytes;
  std::array<std::byte, 1 << 16> buffer{};
  for (;;) {
    auto got = reader->read(buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return bytes;
    const auto* first = reinterpret_cast<const unsigned char*>(buffer.data());
    bytes.insert(bytes.end(), first, first + *got);
  }
}

}  // namespace

void ScriptGlyphs::Source::load() {
  read = true;
  auto contents = read_whole_file(file);
  if (!contents) return;
  // A collection's first face; a plain font file is its own first face.
  const int offset = stbtt_GetFontOffsetForIndex(contents->data(), 0);
  if (offset < 0 || stbtt_InitFont(&info, contents->data(), offset) == 0) return;
  // The parsed info points into the vector's buffer, which moving keeps.
  bytes = std::move(*contents);
}

ScriptGlyphs::ScriptGlyphs(std::vector<std::filesystem::path> fonts) {
  for (std::filesystem::path& file : fonts) {
    auto source = std::make_unique<Source>();
    source->file = std::move(file);
    sources_.push_back(std::move(source));
  }
}

ScriptGlyphs::~ScriptGlyphs() = default;

ScriptGlyphs::Source* ScriptGlyphs::source_for(char32_t c) {
  for (const std::unique_ptr<Source>& source : sources_) {
    if (!source->read) source->load();
    if (source->bytes.empty()) continue;
    if (stbtt_FindGlyphIndex(&source->info, static_cast<int>(c)) != 0) return source.get();
  }
  return nullptr;
}

bool ScriptGlyphs::add(std::span<const char32_t> code_points) {
  bool any = false;
  for (const char32_t c : code_points) {
    if (asked_.size() >= kMaxCodePoints) break;
    if (!asked_.insert(c).second) continue;
    if (Source* source = source_for(c)) {
      source->lent.push_back(c);
      any = true;
    }
  }
  if (!any) return false;

  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // Only the fonts the theme added; merged configs added here come after them.
  std::vector<ImFont*> fonts(atlas.Fonts.begin(), atlas.Fonts.end());
  for (const std::unique_ptr<Source>& source : sources_) {
    if (source->lent.empty()) continue;
    std::vector<ImWchar>& range = ranges_.emplace_back();
    for (const char32_t c : source->lent) {
      range.push_back(static_cast<ImWchar>(c));
      range.push_back(static_cast<ImWchar>(c));
    }
    range.push_back(0);
    source->lent.clear();
    for (ImFont* font : fonts) {
      ImFontConfig config;
      config.FontData = source->bytes.data();
      config.FontDataSize = static_cast<int>(source->bytes.size());
      config.FontDataOwnedByAtlas = false;  // kept by the source for the atlas's lifetime
      config.SizePixels = font->FontSize;
      config.OversampleH = 2;
      config.OversampleV = 1;
      config.MergeMode = true;
      config.DstFont = font;
      config.GlyphRanges = range.data();
      std::snprintf(config.Name, sizeof config.Name, "script %.1f",
                    static_cast<double>(font->FontSize));
      atlas.AddFont(&config);
    }
  }
  // AddFont dropped the old pixels; the fonts keep their addresses through the rebuild.
  atlas.Build();
  return true;
}

}  // namespace zenthor
