/*
 * On this platform a window is never reported as scaling itself for the display.
 */
#include "core/platform/display_scale.hpp"

namespace zenthor::platform {

bool window_scales_itself() { return false; }

}  // namespace zenthor::platform
