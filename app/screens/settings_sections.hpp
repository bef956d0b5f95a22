#pragma once

#include <optional>
#include <string>

#include "app/core/ui_action.hpp"

namespace zenthor {

class LauncherApp;
struct AppState;

// The settings screen's sections, top to bottom. Each draws from the const state and records
// at most one action.
void draw_settings_game(const LauncherApp& app, std::optional<UiAction>& action);
void draw_settings_player(const LauncherApp& app, std::optional<UiAction>& action);
void draw_settings_connection(const LauncherApp& app, std::optional<UiAction>& action);
void draw_settings_backup(const LauncherApp& app, std::optional<UiAction>& action);
void draw_settings_maintenance(const LauncherApp& app, std::optional<UiAction>& action);

// A text field as wide as the panel over one edit buffer. The field edits a copy; a change is
// recorded as an Edit action, so the buffer itself changes only after drawing.
void settings_text_field(const char* id, const std::string& value, SettingsAction::Field field,
                         std::optional<UiAction>& action);

// Whether the saved game folder is set and valid, as the last check start found it (no disk
// access while drawing: an invalid saved folder puts the launcher in NoGameFolder).
bool saved_game_dir_usable(const AppState& state);

// Records a settings screen action.
inline void record(std::optional<UiAction>& action, SettingsAction settings) {
  action = UiAction{UiAction::SettingsPanel{std::move(settings)}};
}

}  // namespace zenthor
