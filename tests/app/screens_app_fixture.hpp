#pragma once

// The main screen under test: a LauncherApp in a throwaway profile, put straight into the phase
// a test wants, drawn in a headless ImGui context.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/launcher_app.hpp"
#include "app/screens/main_screen.hpp"
#include "core/foundation/channel.hpp"
#include "core/platform/process.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/sample_manifest.hpp"
#include "tests/app/screens_fixture.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

inline FileEntry listed(std::string path, std::uint64_t size, bool optional = false) {
  return FileEntry{std::move(path), size, std::string(64, 'a'), optional};
}

class MainScreenFixture : public ScreenFixture {
 protected:
  explicit MainScreenFixture(ImVec2 display = ImVec2(920, 2400)) : ScreenFixture(display) {
    app_ = std::make_unique<LauncherApp>(window_, clock_);
    // A CoD4x client is present unless a test says otherwise.
    app_->state().cod4x_detected = "CoD4x 1.8";
  }

  ~MainScreenFixture() override {
    // A check an action started reads the environment (the data folder) on its own thread: let it
    // hand the hash cache back before the profile puts the environment back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!state().hash_cache.has_value() && std::chrono::steady_clock::now() < deadline) {
      app_->run_frame_logic();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  AppState& state() { return app_->state(); }

  void set_ready(Manifest manifest, SyncPlan plan, std::optional<std::string> note = {}) {
    state().phase.value = AppPhase::Ready{std::move(manifest), std::move(plan), std::move(note)};
  }

  void set_checking() {
    auto [sender, receiver] = make_channel<CheckMessage>();
    check_sender_.emplace(std::move(sender));
    state().phase.value = AppPhase::Checking{std::move(receiver), {}, {}};
  }

  DownloadProgress& set_downloading(Manifest manifest) {
    auto [sender, receiver] = make_channel<DownloadEvent>();
    download_sender_.emplace(std::move(sender));
    DownloadProgress progress;
    progress.manifest = std::move(manifest);
    state().phase.value = AppPhase::Downloading{std::move(receiver), std::move(progress)};
    return state().phase.get_if<AppPhase::Downloading>()->progress;
  }

  void set_failed(std::string message) {
    state().phase.value = AppPhase::Failed{std::move(message)};
  }

  // Holds a (finished) program as the running game; the screens only ask whether one is held.
  void hold_game() {
    platform::ProcessSpec spec;
    spec.program = "/bin/true";
    auto started = platform::start_process(spec);
    ASSERT_TRUE(started.has_value());
    state().game.process = std::move(*started);
  }

  // One frame of the main screen; keeps the action it recorded.
  void draw_screen() {
    const MainScreenOutcome outcome = draw_main_screen(*app_);
    if (outcome.action) actions_.push_back(*outcome.action);
  }

  // The screen's text once its layout has settled (the action bar measures itself first).
  std::string screen_text() {
    draw([this] { draw_screen(); });
    return draw([this] { draw_screen(); });
  }

  // Carries out recorded actions as the frame loop does right after drawing.
  void apply(const std::vector<UiAction>& actions) {
    for (const UiAction& action : actions) app_->apply(action);
  }

  // Clicks the item labelled `label` and returns the actions recorded meanwhile.
  std::vector<UiAction> click_on(std::string_view label) {
    screen_text();
    actions_.clear();
    click(label, [this] { draw_screen(); });
    return actions_;
  }

  TempProfile profile_;
  FakeWindow window_;
  ManualClock clock_;
  std::unique_ptr<LauncherApp> app_;
  std::vector<UiAction> actions_;
  std::optional<Sender<CheckMessage>> check_sender_;
  std::optional<Sender<DownloadEvent>> download_sender_;
};

}  // namespace zenthor::test
