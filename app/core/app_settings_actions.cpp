// What the settings screen's fields and buttons do once the frame is drawn.

#include <algorithm>

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/game/game_dir.hpp"
#include "core/game/mod_base.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

// Maps a text field to the buffer the screen edits. An enum value outside the cases falls back to
// the game folder buffer rather than leaving the function without a return.
std::string& buffer_for(SettingsBuffers& buffers, SettingsAction::Field field) {
  using Field = SettingsAction::Field;
  switch (field) {
    case Field::GameDir:
      return buffers.game_dir;
    case Field::PlayerName:
      return buffers.player_name;
    case Field::ManifestUrl:
      return buffers.manifest_url;
    case Field::ServerOverride:
      return buffers.server_override;
    case Field::ExtraArgs:
      return buffers.extra_args;
    case Field::BackupDir:
      return buffers.backup_dir;
  }
  return buffers.game_dir;
}

}  // namespace

void LauncherApp::apply_settings(const SettingsAction& action) {
  using A = SettingsAction;
  std::visit(
      Overloaded{
          [&](const A::Edit& edit) {
            buffer_for(state_.buffers, edit.field) = edit.text;
            // Only the game folder field has a live check on disk; the other edits just change
            // their buffer until they are saved.
            if (edit.field == A::Field::GameDir) refresh_game_dir_check();
          },
          [&](const A::SetWorkers& set) {
            // The count is clamped to 1..16 as it is typed, the same range save_and_recheck
            // applies, so 0 shows as 1.
            state_.buffers.workers = std::clamp(set.workers, 1, 16);
          },
          [&](const A::Detect&) {
            if (auto found = detect_game_dir()) {
              // The found folder only fills the buffer; nothing is stored in the settings until
              // SaveAndRecheck.
              state_.buffers.game_dir = platform::path_to_utf8(*found);
              refresh_game_dir_check();
              set_status(StatusColour::Success, "Found the game folder");
            } else {
              set_status(StatusColour::Warning, "Could not find the game. Paste the folder path.");
            }
          },
          [&](const A::OpenGameFolder&) {
            // Opens the saved folder, not the one being typed, and does nothing when none is
            // saved.
            if (state_.settings.game_dir) open_folder(*state_.settings.game_dir);
          },
          [&](const A::GetCod4x&) {
            log_line(std::string("opening the CoD4x web site ") + kCod4xWebSite +
                     " from the settings screen");
            window_.open_url(kCod4xWebSite);
          },
          [&](const A::SaveAndRecheck&) {
            // Order matters here: the cancel is raised first, then the buffers are saved and the
            // check starts.
            cancel_download_for_recheck();
            save_and_recheck();
          },
          [&](const A::StartBackup&) { start_backup(); },
          [&](const A::CancelBackup&) { backup_.cancel(); },
          [&](const A::UseBackup&) {
            const auto* finished = std::get_if<BackupState::Finished>(&backup_.state().value);
            // Only a finished backup whose destination passes the game folder test can become the
            // game folder.
            if (!finished || !is_game_dir(finished->destination)) {
              set_status(StatusColour::Error,
                         "The backup folder does not look like a complete game folder");
              return;
            }
            // save_and_recheck reads the buffers, so the destination goes into the game folder
            // buffer before that call.
            state_.buffers.game_dir = platform::path_to_utf8(finished->destination);
            refresh_game_dir_check();
            cancel_download_for_recheck();
            save_and_recheck();
          },
          [&](const A::OpenBackupFolder&) {
            if (const auto* finished = std::get_if<BackupState::Finished>(&backup_.state().value)) {
              open_folder(finished->destination);
            }
          },
          [&](const A::VerifyAllFiles&) {
            cancel_download_for_recheck();
            // verify_all_files returns without clearing when the cache is out with a check, but by
            // then the cancel has already been raised.
            verify_all_files();
          },
          [&](const A::OpenLogFolder&) { open_folder(AppPaths::data_dir()); },
      },
      action.value);
}

void LauncherApp::refresh_game_dir_check() {
  const std::string text(trim_white_space(state_.buffers.game_dir));
  GameDirCheck& check = state_.game_dir_check;
  // The check is keyed on the trimmed text, so the same text again skips the look on disk.
  if (check.checked == text) return;
  check.checked = text;
  check.valid = !text.empty() && is_game_dir(text);
  // The mod base folder is worked out only for a valid folder and is cleared otherwise.
  check.mod_base = check.valid ? std::optional(mod_base_dir(text)) : std::nullopt;
}

void LauncherApp::open_folder(const std::filesystem::path& folder) {
  // An error set by the window's open_folder is shown in the status line; success leaves the
  // status alone.
  if (auto failed = window_.open_folder(folder); failed) {
    set_status(StatusColour::Error, "Could not open the folder: " + failed.message());
  }
}

// A run still going would write the same .part files as the run after the new check: it is
// told to stop first.
void LauncherApp::cancel_download_for_recheck() {
  if (auto* downloading = state_.phase.get_if<AppPhase::Downloading>()) {
    downloading->progress.cancel.cancel();
  }
}

}  // namespace zenthor
