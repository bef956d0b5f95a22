// The settings screen's "Start backup": the destination is checked and remembered, then the
// backup flow copies.

#include "app/core/launcher_app.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/maintenance/backup_validation.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

void LauncherApp::start_backup() {
  if (backup_.running() || !state_.settings.game_dir) return;
  const std::filesystem::path game = *state_.settings.game_dir;
  const std::filesystem::path destination =
      platform::path_from_utf8(trim_white_space(state_.buffers.backup_dir));
  if (auto valid = validate_backup(game, destination); !valid) {
    set_status(StatusColour::Error, "Backup not started: " + valid.error().to_string());
    return;
  }
  state_.settings.backup_dir = platform::path_to_utf8(destination);
  (void)state_.settings.save();  // the backup runs even when the choice cannot be remembered
  backup_.start(game, destination);
}

}  // namespace zenthor
