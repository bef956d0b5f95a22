#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string_view>

// The custom widgets the screens share, in the launcher's look.

namespace zenthor {

// "DOWNLOAD & PLAY" and "PLAY": exactly 236 x 50, an ember gradient body with a glow. Returns
// whether it was clicked; a disabled one is grey, has no glow and never reports a click.
bool big_button(std::string_view label, bool enabled = true);

// A bar as wide as the space left on the line and `height` high. The gradient fill covers
// `fraction` (clamped to 0..1; none for no fill); `text`, when not empty, is centred on it.
void progress_bar(std::optional<float> fraction, std::string_view text, float height);

// A block title in the section style and the accent colour.
void section_title(std::string_view text);

// A small rounded label such as "Game running", tinted with `colour`.
void pill_badge(std::string_view text, ImU32 colour);

enum class CardVariant { Neutral, Warning, Error, Accent };

// A framed block as wide as the space left, around whatever `content` draws.
void card(CardVariant variant, const std::function<void()>& content);

// The heading and title text styles.
void heading(std::string_view text);
void title_text(std::string_view text);

// The busy indicator, `size` high.
void spinner(float size, ImU32 colour);
// Whether the current frame drew a spinner: it only turns while frames come at the animation pace.
bool spinner_drawn_this_frame();

// An ordinary button: at least 40 x 28, accent border when hovered, ember border when pressed,
// and the hover text as a tooltip. Disabled inside ImGui::BeginDisabled.
bool button(std::string_view label, std::string_view hover_text = {});

// A checkbox whose label wraps onto more lines in a narrow row.
bool checkbox(std::string_view label, bool* value);

// The width button(label) takes.
float button_width(std::string_view label);

}  // namespace zenthor
