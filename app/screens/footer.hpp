#pragma once

namespace zenthor {

class LauncherApp;

// The status message in its colour (a single space when there is none) and, right-aligned, the
// version label. Draws into the current window, which the caller sizes with footer_height.
void draw_footer(const LauncherApp& app);

// The footer's height for a window `window_width` wide: one line, or as many as a long status
// message needs (up to a fifth of the window's height, then it scrolls), plus the margins.
float footer_height(const LauncherApp& app, float window_width, float window_height);

}  // namespace zenthor
