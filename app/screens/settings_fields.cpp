// The settings screen's GAME, PLAYER and CONNECTION sections.

#include <imgui.h>

#include <filesystem>
#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/after_launch_box.hpp"
#include "app/screens/glyph_demand.hpp"
#include "app/screens/item_probe.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/settings_sections.hpp"
#include "app/screens/text.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/widgets.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

using Field = SettingsAction::Field;

// Resize callback for InputText over a std::string. When ImGui asks for a new size, the string is
// resized to the text length and Buf is pointed at its possibly moved storage.
int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

void label(const char* text) { weak_wrapped_text(text); }

}  // namespace

void settings_text_field(const char* id, const std::string& value, Field field,
                         std::optional<UiAction>& action) {
  // The field edits a copy because `value` is const state. A change leaves as an action.
  std::string edited = value;
  // The glyph check runs on the value as it is before editing this frame.
  note_missing_glyphs(ImGui::GetFont(), value);
  ImGui::SetNextItemWidth(-1.0f);
  // The size passed is capacity plus one because a std::string's storage always has room for the
  // terminator beyond its capacity.
  const bool changed = ImGui::InputText(id, edited.data(), edited.capacity() + 1,
                                        ImGuiInputTextFlags_CallbackResize, grow_string, &edited);
  probe_last_item(id + 2);  // "##game_dir" is found as "game_dir"
  // InputText can report a change that leaves the text as it was, for example typing then deleting
  // a character. Only a real difference is recorded.
  if (changed && edited != value) record(action, {SettingsAction::Edit{field, edited}});
}

void draw_settings_game(const LauncherApp& app, std::optional<UiAction>& action) {
  const AppState& state = app.state();
  section_title("GAME");
  label("Call of Duty 4 folder");
  settings_text_field("##game_dir", state.buffers.game_dir, Field::GameDir, action);

  if (button("Detect")) record(action, {SettingsAction::Detect{}});
  // Open folder is offered only for a saved folder that is usable, not for whatever is typed.
  if (saved_game_dir_usable(state)) {
    ImGui::SameLine();
    if (button("Open folder")) record(action, {SettingsAction::OpenGameFolder{}});
  }

  const GameDirCheck& check = state.game_dir_check;
  // No check yet, or an empty folder typed, shows the hint about what the folder must contain.
  if (!check.checked || check.checked->empty()) {
    wrapped_text("Folder containing iw3mp.exe and main\\", palette::kWarning);
  } else if (check.valid) {
    pill_badge("Game found", palette::kSuccess);
    // CoD4x has three outcomes: a version badge when found, a warning with a download button when
    // detection ran and found nothing, and nothing before detection has run.
    if (state.cod4x_detected) {
      ImGui::SameLine();
      pill_badge("CoD4x " + *state.cod4x_detected, palette::kSuccess);
    } else if (state.cod4x_detection_ran) {
      ImGui::SameLine();
      pill_badge("CoD4x not detected", palette::kWarning);
      text("The server needs it:");
      ImGui::SameLine();
      if (button("Get CoD4x")) record(action, {SettingsAction::GetCod4x{}});
    }
    // Said only when the typed folder itself cannot take the mod files, saved or not.
    if (check.mod_base && *check.mod_base != platform::path_from_utf8(*check.checked)) {
      weak_wrapped_text("Game folder is read-only, mod files go to " +
                        platform::path_to_utf8(*check.mod_base));
    }
  } else {
    wrapped_text("No iw3mp.exe and main\\ in that folder", palette::kError);
  }
}

void draw_settings_player(const LauncherApp& app, std::optional<UiAction>& action) {
  section_title("PLAYER");
  label("Player name (optional, overrides the in-game name)");
  settings_text_field("##player_name", app.state().buffers.player_name, Field::PlayerName, action);
}

void draw_settings_connection(const LauncherApp& app, std::optional<UiAction>& action) {
  const AppState& state = app.state();
  section_title("CONNECTION");
  label("File list URL (leave empty for the default)");
  settings_text_field("##manifest_url", state.buffers.manifest_url, Field::ManifestUrl, action);
  font_wrapped_text(style_font(TextStyle::Small), "Using: " + state.buffers.effective_manifest_url,
                    palette::kWeakText);

  label("Connect to a different address (optional)");
  settings_text_field("##server_override", state.buffers.server_override, Field::ServerOverride,
                      action);

  label("Extra launch arguments (optional)");
  settings_text_field("##extra_args", state.buffers.extra_args, Field::ExtraArgs, action);
  weak_text("e.g. +set r_fullscreen 0");

  // The slider works on a local copy because the state is const. A change becomes a SetWorkers
  // action.
  int workers = state.buffers.workers;
  ImGui::SetNextItemWidth(170.0f);
  // AlwaysClamp keeps typed-in values within 1 to 16 as well. An unchanged value records nothing.
  if (ImGui::SliderInt("parallel downloads", &workers, 1, 16, "%d", ImGuiSliderFlags_AlwaysClamp) &&
      workers != state.buffers.workers) {
    record(action, {SettingsAction::SetWorkers{workers}});
  }
  probe_last_item("parallel downloads");

  label("When the game starts");
  // The after-launch choice is set as its own top-level action, not wrapped through `record` as a
  // settings action.
  if (auto choice = after_launch_box("after_launch_settings", state.settings.after_launch)) {
    action = UiAction{UiAction::SetAfterLaunch{*choice}};
  }
  space(4.0f);
  if (button("Save and re-check")) record(action, {SettingsAction::SaveAndRecheck{}});
}

}  // namespace zenthor
