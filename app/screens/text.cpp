/*
 * Wraps ImGui's text calls so every string first reports glyphs its font lacks and has invalid
 * UTF-8 replaced. The colour, wrap and font variants only push and pop ImGui state around that
 * same core. FlowRow places items in a row that breaks when the next item would pass the right
 * edge captured at construction.
 */
#include "app/screens/text.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/screens/glyph_demand.hpp"
#include "app/screens/palette.hpp"
#include "core/foundation/unicode_text.hpp"

namespace zenthor {

namespace {

// Names and messages come from file lists and servers: invalid bytes show as U+FFFD, as they
// read in the log and on a terminal.
void unformatted(std::string_view text) {
  note_missing_glyphs(ImGui::GetFont(), text);
  // A replacement copy is made only for invalid text; valid text is drawn in place.
  if (!is_valid_utf8(text)) {
    const std::string valid = replace_invalid_utf8(text);
    ImGui::TextUnformatted(valid.data(), valid.data() + valid.size());
    return;
  }
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

void text(std::string_view value) { unformatted(value); }

void text(std::string_view value, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  unformatted(value);
  ImGui::PopStyleColor();
}

void weak_text(std::string_view value) { text(value, palette::kWeakText); }

void wrapped_text(std::string_view value) {
  // A wrap position of 0 wraps at the window's content edge.
  ImGui::PushTextWrapPos(0.0f);
  unformatted(value);
  ImGui::PopTextWrapPos();
}

void wrapped_text(std::string_view value, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  wrapped_text(value);
  ImGui::PopStyleColor();
}

void weak_wrapped_text(std::string_view value) { wrapped_text(value, palette::kWeakText); }

void font_text(ImFont* font, std::string_view value, ImU32 colour) {
  ImGui::PushFont(font);
  text(value, colour);
  ImGui::PopFont();
}

void font_wrapped_text(ImFont* font, std::string_view value, ImU32 colour) {
  ImGui::PushFont(font);
  wrapped_text(value, colour);
  ImGui::PopFont();
}

void space(float height) {
  // The item spacing ImGui adds anyway is subtracted, so space(8) with a spacing of 4 adds a 4
  // point dummy. Heights below the spacing add nothing.
  ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, height - ImGui::GetStyle().ItemSpacing.y)));
}

FlowRow::FlowRow()
    : left_(ImGui::GetCursorScreenPos().x), right_(ImGui::GetCurrentWindow()->WorkRect.Max.x) {}

bool FlowRow::next(float width) {
  // The first item always starts where the row began.
  if (first_) {
    first_ = false;
    return false;
  }
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The fit test uses the previous item's right edge plus spacing against the right edge captured
  // when the row was made.
  if (ImGui::GetItemRectMax().x + spacing + width > right_) return false;
  ImGui::SameLine(0.0f, spacing);
  return true;
}

}  // namespace zenthor
