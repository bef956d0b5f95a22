#pragma once

#include <filesystem>
#include <string>

#include "core/foundation/error.hpp"
#include "core/foundation/settings.hpp"
#include "core/manifest/manifest.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

// The address the game connects to: the player's override unless it is blank, else the list's.
std::string server_address(const Settings& settings, const Manifest& manifest);

struct StartedGame {
  platform::ChildProcess process;
  std::string server;  // the address it connects to
};

// Starts the game in `game_dir` for `manifest` with the player's override, name and arguments,
// and writes "launched game -> {server} (pid {pid})" or "launch failed: {error}".
Result<StartedGame> play_game(const Settings& settings, const std::filesystem::path& game_dir,
                              const Manifest& manifest);

}  // namespace zenthor
