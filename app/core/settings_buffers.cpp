/*
 * Fills the settings screen's edit buffers from saved Settings as text. An absent game folder or
 * server override becomes an empty string, and the worker count comes from effective_workers.
 */
#include "app/core/settings_buffers.hpp"

#include "core/foundation/app_paths.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

SettingsBuffers SettingsBuffers::from_settings(const Settings& settings) {
  SettingsBuffers buffers;
  buffers.game_dir = settings.game_dir ? platform::path_to_utf8(*settings.game_dir) : std::string();
  buffers.player_name = settings.player_name;
  buffers.manifest_url = settings.manifest_url;
  buffers.server_override = settings.server_override.value_or(std::string());
  buffers.extra_args = settings.extra_args_text;
  // A backup folder of only white space counts as unset and shows the default folder's path.
  // Otherwise the saved text is kept as it is, untrimmed.
  buffers.backup_dir = trim_white_space(settings.backup_dir).empty()
                           ? platform::path_to_utf8(AppPaths::default_backup_dir())
                           : settings.backup_dir;
  buffers.workers = static_cast<int>(effective_workers(settings));
  return buffers;
}

}  // namespace zenthor
