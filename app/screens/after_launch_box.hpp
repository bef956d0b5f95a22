#pragma once

namespace zenthor {

struct Settings;

// The after-launch drop-down (300 wide): "Hide the launcher until the game closes", "Keep the
// launcher open", "Close the launcher". Picking another entry stores it (keeping
// close_after_launch in step), saves the settings (a failed save is ignored) and logs
// "after launch: {Hide|Stay|Close}". `id` tells the main screen's box from the settings
// screen's. Returns whether the choice changed.
bool after_launch_box(const char* id, Settings& settings);

}  // namespace zenthor
