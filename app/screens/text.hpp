#pragma once

#include <imgui.h>

#include <string_view>

// Text in the screens' colours, and rows of items that wrap onto the next line.

namespace zenthor {

void text(std::string_view text);
void text(std::string_view text, ImU32 colour);
void weak_text(std::string_view text);
// Wrapped at the right edge of the space left (a card's inner edge inside a card).
void wrapped_text(std::string_view text);
void wrapped_text(std::string_view text, ImU32 colour);
void weak_wrapped_text(std::string_view text);
// Text in a given font, on one line or wrapped.
void font_text(ImFont* font, std::string_view text, ImU32 colour);
void font_wrapped_text(ImFont* font, std::string_view text, ImU32 colour);

// Vertical space of `height` points (on top of the usual item spacing, which it replaces).
void space(float height);

// Places items left to right and starts a new line when the next one would not fit.
class FlowRow {
 public:
  FlowRow();
  // Call before submitting an item `width` wide. Returns whether it stays on the line of the
  // item before it.
  bool next(float width);
  // Whether an item `width` wide is wider than the whole row.
  bool too_wide(float width) const { return width > right_ - left_; }

 private:
  float left_;
  float right_;
  bool first_ = true;
};

}  // namespace zenthor
