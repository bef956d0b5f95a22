#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app_state.hpp"
#include "app/core/backup_flow.hpp"
#include "app/core/clock.hpp"
#include "app/core/cod4x_install_flow.hpp"
#include "app/core/launcher_update_flow.hpp"
#include "app/core/ui_action.hpp"
#include "app/core/window.hpp"
#include "core/foundation/channel.hpp"
#include "core/maintenance/self_update_policy.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/manifest/manifest.hpp"
#include "core/status/status_poller.hpp"
#include "core/workflow/check_outcome.hpp"
#include "core/workflow/play.hpp"

namespace zenthor {

// The launcher's one application object. It owns all state (AppState, and the flows that keep
// their own: the CoD4x install, the launcher update, the backup), starts every slow job on a
// thread of its own, and once per frame drains the jobs' channels without waiting. Created
// once the window exists; the run loop calls update() once per frame on the GUI thread. Tests
// drive it frame by frame with a recording window and a manual clock.
class LauncherApp {
 public:
  // Loads the settings, finds the game folder (saving it when the search found it), loads the
  // hash cache, fills the settings screen's buffers and starts the first check. Every fetch and
  // download uses `http`.
  // `self_update` decides which announced launcher builds can replace this one and does the swap;
  // tests give a stand-in.
  LauncherApp(Window& window, const Clock& clock, HttpClientProfile http = launcher_http_profile(),
              SelfUpdatePolicy self_update = native_self_update_policy());

  // A frame is run_frame_logic(), then the screens draw from the const state and record at most
  // one action, then end_frame() carries it out.
  //
  // The part of a frame before drawing: jobs and the game watch, the window's hide, close and
  // show requests, and the frame pacing request.
  void run_frame_logic();
  // The part after drawing: the recorded action, the next frame at once when the screens are
  // moving or an action ran, and frames at the animation pace while `animating` (a spinner
  // turns on screen).
  void end_frame(std::optional<UiAction> action, bool redraw_soon, bool animating = false);

  // Drains every job channel in a fixed order and watches the game. Never waits.
  void poll_workers();
  // Carries out an action recorded by a screen; an action the phase does not allow does nothing.
  void apply(const UiAction& action);

  // Starts a check, or enters NoGameFolder (and opens the settings panel) when there is no valid
  // game folder. Does nothing while a check runs.
  void start_check();
  // Starts a download run of `files` for `manifest` and enters Downloading.
  void start_download(const Manifest& manifest, std::vector<FileEntry> files, bool play_after);
  // Starts the game for `manifest` and applies the after-launch choice.
  void play(const Manifest& manifest);

  // The settings screen's "Save and re-check": buffers into settings, save, new check.
  void save_and_recheck();
  // The settings screen's "Verify all files": forget every cached digest and check again.
  // Only while the application holds the hash cache.
  void verify_all_files();

  // The settings screen: its actions, the typed game folder's check (again only when the
  // trimmed text changed) and the backup it starts.
  void apply_settings(const SettingsAction& action);
  void refresh_game_dir_check();
  void start_backup();

  // Replaces the footer's status message.
  void set_status(StatusColour colour, std::string text);

  // The longest pause before the next frame: 100 ms while work runs or a deadline is pending,
  // 0.5 s while a game is held, otherwise 1 s.
  std::chrono::milliseconds frame_delay() const;

  // The server address the game connects to: the override when not blank, else the list's.
  std::string server_address(const Manifest& manifest) const {
    return zenthor::server_address(state_.settings, manifest);
  }

  const AppState& state() const { return state_; }
  AppState& state() { return state_; }
  const Cod4xInstallFlow& cod4x_install() const { return cod4x_install_; }
  Cod4xInstallFlow& cod4x_install() { return cod4x_install_; }
  const LauncherUpdateFlow& launcher_update() const { return launcher_update_; }
  LauncherUpdateFlow& launcher_update() { return launcher_update_; }
  const BackupFlow& backup() const { return backup_; }
  BackupFlow& backup() { return backup_; }
  Window& window() { return window_; }
  const HttpClientProfile& http_profile() const { return http_; }
  const Clock& clock() const { return clock_; }

 private:
  void watch_game();
  void handle_window_requests();
  void drain_check();
  void drain_abandoned_check();
  void drain_download();
  void drain_status_poller();
  void open_folder(const std::filesystem::path& folder);
  void cancel_download_for_recheck();
  // Handles a check's result (never a progress report).
  void finish_check(CheckMessage message);
  void take_back_hash_cache(CheckMessage& message);
  void restart_status_poller(const Manifest& manifest);
  void redetect_cod4x();

  // What the launcher does around the CoD4x install flow (app_cod4x.cpp).
  void apply_cod4x_action(UiAction::Cod4x::Kind kind);
  void on_cod4x_event(Cod4xInstallFlow::Event event);
  void move_strays_aside();
  void set_after_launch(AfterLaunch choice);

  Window& window_;
  const Clock& clock_;
  HttpClientProfile http_;
  AppState state_;
  // A check whose phase was left while it ran (no game folder any more): kept until its message
  // brings the hash cache back.
  std::optional<Receiver<CheckMessage>> abandoned_check_;
  // The running check was taken up again after being left, or its inputs changed while it ran:
  // its result only returns the cache, and a fresh check follows.
  bool stale_check_ = false;
  // What the running check was started with: the list's source and the game folder. A check
  // asked for with other inputs while it runs makes it stale.
  std::optional<std::pair<ListSource, std::filesystem::path>> running_check_inputs_;
  // The poller of the polled server address and the receiving end of its results.
  std::optional<Receiver<PollResult>> status_results_;
  std::optional<StatusPoller> status_poller_;

  // The flows, each with its own state and job; they use http_ and state_.settings above.
  Cod4xInstallFlow cod4x_install_;
  LauncherUpdateFlow launcher_update_;
  BackupFlow backup_;
};

}  // namespace zenthor
