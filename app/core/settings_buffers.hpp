#pragma once

#include <string>

#include "core/foundation/settings.hpp"

namespace zenthor {

// The settings screen's edit buffers. They keep unsaved edits; Settings change only through
// "Save and re-check". (The after-launch choice is not buffered: choosing it saves it at once.)
struct SettingsBuffers {
  std::string game_dir;
  std::string player_name;
  std::string manifest_url;
  std::string server_override;
  std::string extra_args;
  std::string backup_dir;
  int workers = 6;  // 1..16
  // The URL the next check uses, shown as "Using: {url}": set by every check start, which works
  // it out with launcher.json.
  std::string effective_manifest_url;

  // The buffers as the saved settings give them: the backup folder falls back to the default
  // backup folder, the worker count is clamped. Reads nothing.
  static SettingsBuffers from_settings(const Settings& settings);
};

}  // namespace zenthor
