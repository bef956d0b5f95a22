#include "core/platform/display_scale.hpp"

namespace zenthor::platform {

// The program's manifest declares per-monitor DPI awareness (app/windows/).
bool window_scales_itself() { return true; }

}  // namespace zenthor::platform
