#include "app/core/launcher_app.hpp"

#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/game/game_dir.hpp"

namespace zenthor {

namespace {

using std::chrono::milliseconds;

// About 30 frames a second while something on screen turns; nothing else needs them.
constexpr milliseconds kAnimationFrameDelay{33};
constexpr milliseconds kBusyFrameDelay{100};
constexpr milliseconds kGameFrameDelay{500};
constexpr milliseconds kIdleFrameDelay{1000};

}  // namespace

LauncherApp::LauncherApp(Window& window, const Clock& clock, HttpClientProfile http,
                         SelfUpdatePolicy self_update)
    : window_(window),
      clock_(clock),
      http_(std::move(http)),
      cod4x_install_(http_, state_.settings,
                     [this](Cod4xInstallFlow::Event event) { on_cod4x_event(event); }),
      launcher_update_(http_, std::move(self_update)),
      backup_(clock_) {
  // Read while the game folder is looked for and the window starts; the check is its first user.
  state_.hash_cache = HashCache::load_in_background(AppPaths::hash_cache_file());
  state_.settings = Settings::load();

  const auto& saved_dir = state_.settings.game_dir;
  if (!saved_dir || !is_game_dir(*saved_dir)) {
    state_.settings.game_dir = detect_game_dir();
    // A found folder is remembered at once; a failed save only means searching again next time.
    if (state_.settings.game_dir) (void)state_.settings.save();
  }

  state_.buffers = SettingsBuffers::from_settings(state_.settings);
  refresh_game_dir_check();
  start_check();
}

void LauncherApp::end_frame(std::optional<UiAction> action, bool redraw_soon, bool animating) {
  if (animating) window_.request_frame_after(kAnimationFrameDelay);
  if (action) {
    apply(*action);
    redraw_soon = true;  // what the action changed shows in the next frame, not after a pause
  }
  if (redraw_soon) window_.request_frame_after(milliseconds(0));
}

void LauncherApp::run_frame_logic() {
  poll_workers();
  handle_window_requests();
  window_.request_frame_after(frame_delay());
}

void LauncherApp::handle_window_requests() {
  GameWatch& game = state_.game;
  const auto now = clock_.now();
  if (game.close_deadline && now >= *game.close_deadline) {
    game.close_deadline.reset();
    window_.close();
  }
  if (game.hide_deadline && now >= *game.hide_deadline) {
    game.hide_deadline.reset();
    if (game.game_running()) {
      log_line("hiding the launcher while the game runs");
      window_.hide();
      game.hidden_for_game = true;
    }
  }
  if (game.show_request) {
    log_line("game closed, showing the launcher again");
    game.show_request = false;
    game.hidden_for_game = false;
    window_.show();
    window_.restore_and_focus();
  }
}

std::chrono::milliseconds LauncherApp::frame_delay() const {
  const bool work_running =
      state_.phase.is<AppPhase::Checking>() || state_.phase.is<AppPhase::Downloading>() ||
      launcher_update_.state().downloading() || cod4x_install_.state().downloading() ||
      cod4x_install_.state().installer_running() || backup_.state().running() ||
      state_.game.hide_deadline.has_value() || state_.game.close_deadline.has_value();
  if (work_running) return kBusyFrameDelay;
  if (state_.game.game_running()) return kGameFrameDelay;
  return kIdleFrameDelay;
}

void LauncherApp::set_status(StatusColour colour, std::string text) {
  state_.status = StatusMessage{std::move(text), colour};
}

}  // namespace zenthor
