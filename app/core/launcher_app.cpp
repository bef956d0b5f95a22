#include "app/core/launcher_app.hpp"

#include <imgui.h>

#include "app/core/text_trim.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/version.hpp"
#include "core/game/game_dir.hpp"

namespace zenthor {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBusyFrameDelay{100};
constexpr milliseconds kGameFrameDelay{500};
constexpr milliseconds kIdleFrameDelay{1000};

void draw_footer(const AppState& state) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float height = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y;
  ImGui::SetNextWindowPos(
      ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y - height));
  ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x, height));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("footer", nullptr, flags)) {
    if (state.status) {
      const Rgb rgb = status_rgb(state.status->colour);
      ImGui::TextColored(ImVec4(rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1.0f), "%s",
                         state.status->text.c_str());
      ImGui::SameLine();
    }
    ImGui::Text("v%s", kVersion);
  }
  ImGui::End();
}

}  // namespace

LauncherApp::LauncherApp(Window& window, const Clock& clock) : window_(window), clock_(clock) {
  state_.settings = Settings::load();

  const auto& saved_dir = state_.settings.game_dir;
  if (!saved_dir || !is_game_dir(*saved_dir)) {
    state_.settings.game_dir = detect_game_dir();
    // A found folder is remembered at once; a failed save only means searching again next time.
    if (state_.settings.game_dir) (void)state_.settings.save();
  }

  state_.hash_cache = HashCache::load(AppPaths::hash_cache_file());
  state_.buffers = SettingsBuffers::from_settings(state_.settings);
  start_check();
}

void LauncherApp::update() {
  run_frame_logic();
  draw_footer(state_);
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
      state_.launcher_update.downloading() || state_.cod4x_install.downloading() ||
      state_.backup.running() || state_.game.hide_deadline.has_value() ||
      state_.game.close_deadline.has_value();
  if (work_running) return kBusyFrameDelay;
  if (state_.game.game_running()) return kGameFrameDelay;
  return kIdleFrameDelay;
}

void LauncherApp::set_status(StatusColour colour, std::string text) {
  state_.status = StatusMessage{std::move(text), colour};
}

std::string LauncherApp::server_address(const Manifest& manifest) const {
  const auto& override_text = state_.settings.server_override;
  if (override_text && !trim(*override_text).empty()) return *override_text;
  return manifest.server;
}

}  // namespace zenthor
