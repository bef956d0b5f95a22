#pragma once

#include <optional>
#include <string>

#include "app/core/ui_action.hpp"

// The main screen's blocks for the server status, the launcher update and the CoD4x client, and
// the "Copy address" control. The main screen places them; the states they show live in
// AppState and in the launcher's flows.

namespace zenthor {

struct AppState;
class LauncherApp;

// The map the server reported last; nothing while no status is known.
std::optional<std::string> current_map_name(const AppState& state);

// The server's state for `address`: asking, not responding, or online with its details.
void draw_server_status_block(const AppState& state, const std::string& address);

// Whether the update banner is shown (an update is offered, downloading, ready or failed).
bool has_update_banner(const LauncherApp& app);
// The update banner's content, inside the accent card the main screen draws.
// Its buttons record the launcher update actions.
void draw_update_banner(const LauncherApp& app, std::optional<UiAction>& action);

// The CoD4x-missing block's content, inside the warning card the main screen draws.
// Its buttons record the CoD4x actions; the installer offered is the checked file list's.
void draw_cod4x_missing_block(const LauncherApp& app, std::optional<UiAction>& action);

// "Copy address" (records the copy action) followed by the address.
void copy_address_control(const std::string& address, std::optional<UiAction>& action);
// The width copy_address_control takes on one line.
float copy_address_width(const std::string& address);

// A small filled circle with a faint halo, before a state's text.
void status_dot(unsigned int colour);

}  // namespace zenthor
