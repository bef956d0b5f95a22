#pragma once

// The pieces of the main screen, shared between its files.

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

// The strip at the bottom of the central area, by phase.
void draw_action_bar(const LauncherApp& app, std::optional<UiAction>& action);
// The scrolling content above it: the update banner, then the phase's content.
void draw_main_content(const LauncherApp& app, std::optional<UiAction>& action);

}  // namespace zenthor
