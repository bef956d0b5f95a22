/*
 * The action bar under the main screen: draw_action_bar picks its content from the app's phase and
 * stores a clicked button's request in `action` for the caller. In the ready phase the play row
 * starts with the big button, and the smaller buttons follow in a FlowRow, centred on the big
 * button's line. Below the row, the after-launch bar shows either the running game's hint or the
 * after-launch drop-down.
 */
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/after_launch_box.hpp"
#include "app/screens/download_blocks.hpp"
#include "app/screens/main_screen_parts.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/text.hpp"
#include "app/screens/widgets.hpp"

namespace zenthor {

namespace {

constexpr float kBigButtonHeight = 50.0f;

// A button in the play row, centred on the big button's height while it shares its line
// (`row_top` is the big button's top).
bool row_button(FlowRow& row, float row_top, const char* label, const char* hover_text = "") {
  // Only buttons still on the big button's line are moved: the cursor may be at most half a pixel
  // below `row_top`. Buttons that wrapped keep their place. With a 28-high frame the shift is (50
  // - 28) / 2 = 11. A frame taller than 50 gives a negative offset, which is clamped to 0.
  if (row.next(button_width(label)) && ImGui::GetCursorPosY() <= row_top + 0.5f) {
    const float offset = (kBigButtonHeight - std::max(ImGui::GetFrameHeight(), 28.0f)) / 2.0f;
    ImGui::SetCursorPosY(row_top + std::max(0.0f, offset));
  }
  return button(label, hover_text);
}

void draw_play_row(const LauncherApp& app, const AppPhase::Ready& ready,
                   std::optional<UiAction>& action) {
  // While a game is held nothing here may start another: the row stays visible but greyed.
  ImGui::BeginDisabled(app.state().game.game_running());
  FlowRow row;
  row.next(236.0f);
  // This is read after the big button's slot is claimed, so it is that line's top. row_button
  // centres the other buttons against it.
  const float top = ImGui::GetCursorPosY();
  if (!ready.plan.to_download.empty()) {
    if (big_button("DOWNLOAD & PLAY")) action = UiAction{UiAction::Download{true}};
    if (row_button(row, top, "Download only")) action = UiAction{UiAction::Download{false}};
    if (row_button(row, top, "Play without updating",
                   "Missing maps will download slowly in-game")) {
      action = UiAction{UiAction::Play{}};
    }
  } else if (big_button("PLAY")) {
    action = UiAction{UiAction::Play{}};
  }
  // "Re-check" is drawn in both branches, after whichever buttons came first.
  if (row_button(row, top, "Re-check")) action = UiAction{UiAction::Recheck{}};
  ImGui::EndDisabled();
}

const char* running_hint(const LauncherApp& app) {
  const AppState& state = app.state();
  // Stay and Close both give the stay-open text; only Hide goes on to check the deadline.
  if (state.settings.after_launch != AfterLaunch::Hide) {
    return "The launcher stays open; quit the game to launch again.";
  }
  const auto& deadline = state.game.hide_deadline;
  // A deadline still ahead means the hide is pending. A passed or absent deadline falls through to
  // the last text.
  if (deadline && app.clock().now() < *deadline) {
    return "The launcher hides in a moment and comes back when the game closes.";
  }
  return "The launcher comes back when the game closes.";
}

void draw_after_launch_bar(const LauncherApp& app, std::optional<UiAction>& action) {
  FlowRow row;
  // While a game runs, the drop-down is left out, so the setting cannot change during play.
  if (app.state().game.game_running()) {
    row.next(0.0f);
    pill_badge("Game running", palette::kSuccess);
    const char* hint = running_hint(app);
    row.next(ImGui::CalcTextSize(hint).x);
    weak_wrapped_text(hint);
    return;
  }
  constexpr const char* kLabel = "When the game starts:";
  row.next(ImGui::CalcTextSize(kLabel).x);
  ImGui::AlignTextToFramePadding();
  text(kLabel);
  row.next(300.0f);
  if (auto picked = after_launch_box("after_launch_bar", app.state().settings.after_launch)) {
    action = UiAction{UiAction::SetAfterLaunch{*picked}};
  }
}

}  // namespace

void draw_action_bar(const LauncherApp& app, std::optional<UiAction>& action) {
  const AppPhase& phase = app.state().phase;
  // A phase not matched below draws nothing.
  if (phase.is<AppPhase::NoGameFolder>()) {
    if (button("Open Settings")) action = UiAction{UiAction::OpenSettings{}};
  } else if (phase.is<AppPhase::Checking>()) {
    // This is drawn for its look only: the result is dropped, so a click records nothing while
    // checking.
    big_button("PLAY", false);
  } else if (const auto* ready = phase.get_if<AppPhase::Ready>()) {
    draw_play_row(app, *ready, action);
    draw_after_launch_bar(app, action);
  } else if (phase.is<AppPhase::Downloading>()) {
    draw_download_strip(action);
  } else if (phase.is<AppPhase::Failed>()) {
    if (button("Try again")) action = UiAction{UiAction::Recheck{}};
  }
}

}  // namespace zenthor
