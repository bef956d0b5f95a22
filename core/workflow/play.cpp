/*
 * Picks the server address and starts the game with it, logging either the started process id or
 * the failure.
 */
#include "core/workflow/play.hpp"

#include <utility>

#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/game/launch.hpp"

namespace zenthor {

std::string server_address(const Settings& settings, const Manifest& manifest) {
  const auto& override_text = settings.server_override;
  // An override holding only white space counts as none, so a cleared field falls back to
  // manifest.server. A non-blank override is returned untrimmed.
  if (override_text && !trim_white_space(*override_text).empty()) return *override_text;
  return manifest.server;
}

Result<StartedGame> play_game(const Settings& settings, const std::filesystem::path& game_dir,
                              const Manifest& manifest) {
  std::string server = server_address(settings, manifest);
  auto started =
      launch_game(LaunchRequest{game_dir, manifest.fs_game, server, launch_args(settings)});
  if (!started) {
    log_line("launch failed: " + started.error().to_string());
    return fail(std::move(started.error()));
  }
  log_line("launched game -> " + server + " (pid " + std::to_string(started->pid()) + ")");
  return StartedGame{std::move(*started), std::move(server)};
}

}  // namespace zenthor
