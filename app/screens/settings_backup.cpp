// The settings screen's BACKUP and MAINTENANCE sections.

#include <imgui.h>

#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/settings_sections.hpp"
#include "app/screens/text.hpp"
#include "app/screens/widgets.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/formatting.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

// Shows byte progress as a bar, then a line with the file count, the speed and the time left, then
// the file being copied.
void draw_running(const BackupState::Running& running) {
  // With no total yet, the bar shows empty instead of dividing by zero. The division runs in
  // double, so 1.5 GB of 3 GB gives exactly 0.5.
  const float fraction =
      running.total_bytes == 0
          ? 0.0f
          : static_cast<float>(static_cast<double>(running.bytes_done) / running.total_bytes);
  progress_bar(fraction, format_size(running.bytes_done) + " / " + format_size(running.total_bytes),
               18.0f);
  std::string line =
      std::to_string(running.files_done) + " of " + std::to_string(running.files_found) + " files";
  const double speed = running.rate.speed();
  // Speed and time left appear only above one byte per second. The time left is left out whenever
  // the rate gives no estimate.
  if (speed > 1.0) {
    line += "  \u00b7  " + format_size(static_cast<std::uint64_t>(speed)) + "/s";
    if (auto left = running.rate.seconds_left(running.total_bytes, running.bytes_done)) {
      line += "  \u00b7  about " + format_duration(*left) + " left";
    }
  }
  weak_wrapped_text(line);
  // The current file line is skipped while it is empty, so no blank wrapped line is drawn.
  if (!running.current_file.empty()) weak_wrapped_text(running.current_file);
}

}  // namespace

bool saved_game_dir_usable(const AppState& state) {
  return state.settings.game_dir.has_value() && !state.phase.is<AppPhase::NoGameFolder>();
}

void draw_settings_backup(const LauncherApp& app, std::optional<UiAction>& action) {
  const AppState& state = app.state();
  section_title("BACKUP");
  weak_wrapped_text(
      "Copies your whole game folder (including CoD4x) somewhere Steam will not touch. Another "
      "drive is best.");
  weak_wrapped_text("Back up into");
  settings_text_field("##backup_dir", state.buffers.backup_dir, SettingsAction::Field::BackupDir,
                      action);

  const BackupState& backup = app.backup().state();
  // A running backup offers only Cancel. Otherwise Start appears, greyed out until the saved game
  // folder is usable.
  if (backup.running()) {
    if (button("Cancel backup")) record(action, {SettingsAction::CancelBackup{}});
  } else {
    ImGui::BeginDisabled(!saved_game_dir_usable(state));
    if (button("Start backup")) record(action, {SettingsAction::StartBackup{}});
    ImGui::EndDisabled();
  }

  // Each backup outcome gets its own block. Any other state of the variant draws nothing below the
  // buttons.
  if (const auto* running = std::get_if<BackupState::Running>(&backup.value)) {
    draw_running(*running);
  } else if (const auto* finished = std::get_if<BackupState::Finished>(&backup.value)) {
    wrapped_text(finished->summary, palette::kSuccess);
    // Both follow-up buttons exist only after a finished backup, whose summary is shown in the
    // success colour.
    if (button("Use the backup as the game folder")) record(action, {SettingsAction::UseBackup{}});
    if (button("Open backup folder")) record(action, {SettingsAction::OpenBackupFolder{}});
  } else if (const auto* failed = std::get_if<BackupState::Failed>(&backup.value)) {
    wrapped_text("Backup stopped: " + failed->message, palette::kError);
  }
}

void draw_settings_maintenance(const LauncherApp& app, std::optional<UiAction>& action) {
  const AppState& state = app.state();
  section_title("MAINTENANCE");
  // Verify is allowed only while the launcher is Ready or Failed and a hash cache has been loaded.
  const bool idle = state.phase.is<AppPhase::Ready>() || state.phase.is<AppPhase::Failed>();
  ImGui::BeginDisabled(!(idle && state.hash_cache.has_value()));
  if (button("Verify all files")) record(action, {SettingsAction::VerifyAllFiles{}});
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (button("Open log folder")) record(action, {SettingsAction::OpenLogFolder{}});
  weak_wrapped_text("Verify re-reads every file instead of trusting the cached check.");
  // The log path is converted to UTF-8 so the text helpers can draw it.
  weak_wrapped_text("Log: " + platform::path_to_utf8(AppPaths::log_file()));
}

}  // namespace zenthor
