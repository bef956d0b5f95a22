#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

// What the game is started with. Borrowed for the call.
struct LaunchRequest {
  std::filesystem::path game_dir;
  std::string fs_game;
  std::string server;                   // "host:port"
  std::vector<std::string> extra_args;  // appended in order
};

// Starts `<game_dir>/iw3mp.exe +set fs_game mods/zenthor +connect {server} {extra args...}` with
// the game folder as working folder. Every check runs before anything starts; errors:
// "only the VELMORA mods/zenthor folder is supported", the server address rule's message,
// "{game_dir} is not a Call of Duty 4 folder (no iw3mp.exe and main/)", or the system's error
// under "start {program} {arguments joined by spaces}".
Result<platform::ChildProcess> launch_game(const LaunchRequest& request);

// Opens a folder in the file manager and returns at once. Error: "open {path}" above the
// system's error when the file manager cannot be started.
Status open_folder(const std::filesystem::path& folder);

}  // namespace zenthor
