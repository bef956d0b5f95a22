#include "app/screens/glyph_demand.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace zenthor {

namespace {

struct FrameDemand {
  const ImGuiContext* context = nullptr;
  int frame = -1;
  std::vector<char32_t> missing;
};
FrameDemand g_demand;

FrameDemand& current_demand() {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  const int frame = ImGui::GetFrameCount();
  if (g_demand.context != context || g_demand.frame != frame) {
    g_demand.context = context;
    g_demand.frame = frame;
    g_demand.missing.clear();
  }
  return g_demand;
}

}  // namespace

void note_missing_glyphs(const ImFont* font, std::string_view text) {
  if (font == nullptr) return;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    // Plain ASCII is in every font: the common case costs one comparison per byte.
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, p, end);
    p += length > 0 ? length : 1;  // a stray byte reads as nothing
    // Beyond the 16-bit characters this toolkit build holds, and invalid text, show as U+FFFD.
    if (c == IM_UNICODE_CODEPOINT_INVALID || c > IM_UNICODE_CODEPOINT_MAX) continue;
    if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) continue;
    std::vector<char32_t>& missing = current_demand().missing;
    if (std::find(missing.begin(), missing.end(), c) == missing.end()) missing.push_back(c);
  }
}

std::vector<char32_t> glyphs_missing_this_frame() {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (g_demand.context != context || g_demand.frame != ImGui::GetFrameCount()) return {};
  return g_demand.missing;
}

}  // namespace zenthor
