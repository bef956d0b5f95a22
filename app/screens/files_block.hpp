#pragma once

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;

// The Ready phase's files block: required files, extra maps, stray archives and the server's
// map lists. Buttons record into `action`; the extra-maps checkbox saves the setting at once.
void draw_files_block(const LauncherApp& app, std::optional<UiAction>& action);

}  // namespace zenthor
