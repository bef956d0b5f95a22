#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/core/app_phase.hpp"
#include "app/core/game_dir_check.hpp"
#include "app/core/game_watch.hpp"
#include "app/core/server_status_slot.hpp"
#include "app/core/settings_buffers.hpp"
#include "app/core/status_message.hpp"
#include "core/foundation/settings.hpp"
#include "core/sync/hash_cache.hpp"

namespace zenthor {

// What the screens show, owned by LauncherApp on the GUI thread, but for the flows' states,
// which their own objects keep (LauncherApp::cod4x_install(), launcher_update(), backup()). Job
// threads never touch it; they talk back over the channels kept in here.
struct AppState {
  Settings settings;
  SettingsBuffers buffers;

  // Where mods/zenthor and usermaps live; set by each check start.
  std::optional<std::filesystem::path> files_root;
  // Lent to the running check (empty) until its message brings it back.
  std::optional<HashCache> hash_cache;

  AppPhase phase;
  std::optional<StatusMessage> status;
  GameWatch game;
  ServerStatusSlot server_status;
  // Whether the CoD4x detection has looked at the game folder, and what it found there. The
  // "not detected" block is shown only after a detection that found nothing.
  bool cod4x_detection_ran = false;
  std::optional<std::string> cod4x_detected;
  // The settings screen's look at the typed game folder.
  GameDirCheck game_dir_check;
  bool settings_open = false;
};

}  // namespace zenthor
