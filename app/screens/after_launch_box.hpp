#pragma once

#include <optional>

namespace zenthor {

enum class AfterLaunch;

// The after-launch drop-down (300 wide): "Hide the launcher until the game closes", "Keep the
// launcher open", "Close the launcher", showing `current`. `id` tells the main screen's box from
// the settings screen's. Returns the entry picked when it differs from `current`.
std::optional<AfterLaunch> after_launch_box(const char* id, AfterLaunch current);

}  // namespace zenthor
