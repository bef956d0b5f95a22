// Starting the game and following it frame by frame.

#include "app/core/game_exit.hpp"
#include "app/core/launcher_app.hpp"
#include "core/foundation/log.hpp"
#include "core/workflow/play.hpp"

namespace zenthor {

namespace {

// Delays after a start before the window hides or closes; handle_window_requests acts on them once
// the clock passes the deadline.
constexpr auto kHideDelay = std::chrono::milliseconds(2500);
constexpr auto kCloseDelay = std::chrono::milliseconds(1500);

}  // namespace

void LauncherApp::play(const Manifest& manifest) {
  const auto& game_dir = state_.settings.game_dir;
  // Without a known game folder nothing starts and the status line is left unchanged.
  if (!game_dir) return;

  auto started = play_game(state_.settings, *game_dir, manifest);
  if (!started) {
    set_status(StatusColour::Error, "Could not start the game: " + started.error().to_string());
    return;
  }

  set_status(StatusColour::Success, "Game started, connecting to " + started->server);
  state_.game.process = std::move(started->process);  // a previous game keeps running, unwatched
  // Stay sets no deadline, so frame_delay drops back to the game pace once no other work runs.
  switch (state_.settings.after_launch) {
    case AfterLaunch::Hide:
      state_.game.hide_deadline = clock_.now() + kHideDelay;
      break;
    case AfterLaunch::Close:
      state_.game.close_deadline = clock_.now() + kCloseDelay;
      break;
    case AfterLaunch::Stay:
      break;
  }
}

void LauncherApp::watch_game() {
  GameWatch& game = state_.game;
  if (!game.game_running()) return;

  auto ended = game.process.try_wait();
  // A failed query is treated like an end: the process is released below, so watching stops.
  if (!ended) {
    log_line("could not watch the game process: " + ended.error().message());
    set_status(StatusColour::Warning, "Lost track of the game process");
  } else if (!*ended) {
    return;  // still running
  } else {
    const std::uint32_t code = **ended;
    const std::string exit_status = exit_status_text(code);
    log_line("game exited (" + exit_status + ")");
    if (code == 0) {
      set_status(StatusColour::Success, "Game closed");
    } else {
      set_status(StatusColour::Warning, "Game closed (" + exit_status + ")");
    }
  }

  // Dropping a pending hide deadline ends the busy frame pace it kept; the window is shown again
  // only if it was hidden for this game.
  game.process.release();
  game.hide_deadline.reset();
  if (game.hidden_for_game) game.show_request = true;
}

}  // namespace zenthor
