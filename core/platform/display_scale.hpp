#pragma once

// Who scales a window's content to the display: the system or the program.

namespace zenthor::platform {

// True where a window is given pixels and must scale its sizes and drawing by the display's
// content scale itself: Windows, where the launcher declares itself DPI-aware (per monitor) so
// that it is drawn sharp instead of being stretched by the system. False on Linux, where the
// window takes the size it is given.
bool window_scales_itself();

}  // namespace zenthor::platform
