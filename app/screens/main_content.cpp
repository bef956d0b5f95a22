/*
 * Draws the scrolling part of the main screen for the app's current phase: an update banner when
 * one applies, then the content for a missing game folder, a running check, the ready server, a
 * download or a failure. Each draw function only reads the app and writes a clicked action into
 * the shared `action`, so a later click in the same frame replaces an earlier one. Layout goes
 * through the shared widget helpers such as card, FlowRow and wrapped_text.
 */
#include <imgui.h>

#include <chrono>
#include <string>

#include "app/core/launcher_app.hpp"
#include "app/screens/download_blocks.hpp"
#include "app/screens/feature_blocks.hpp"
#include "app/screens/files_block.hpp"
#include "app/screens/main_screen_parts.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/text.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/widgets.hpp"
#include "core/foundation/formatting.hpp"
#include "core/workflow/check_progress.hpp"

namespace zenthor {

namespace {

// Room the copy-address control needs beside the title to stay on its row.
constexpr float kCopyAddressRoom = 300.0f;

void draw_no_game_folder() {
  heading("Where is Call of Duty 4?");
  space(8.0f);
  card(CardVariant::Neutral, [] {
    wrapped_text(
        "The launcher could not find your game folder. Open Settings and paste the folder that "
        "contains iw3mp.exe, then Save.");
    weak_wrapped_text(
        "The launcher only runs the copy you already own; it adds nothing to the game itself.");
  });
}

// A check that reads files for long enough shows how far it is; a quick one never flickers a
// count on screen.
constexpr auto kShowHashingAfter = std::chrono::milliseconds(500);

// The count appears only once progress is known and hashing has run for at least half a second, so
// a brief check shows just the spinner and text.
void draw_checking(const AppPhase::Checking& checking, Clock::time_point now) {
  spinner(20.0f, palette::kEmber);
  ImGui::SameLine();
  heading("Checking your files");
  if (checking.progress && checking.hashing_since &&
      now - *checking.hashing_since >= kShowHashingAfter) {
    wrapped_text(check_progress_text(*checking.progress));
  }
  weak_wrapped_text("Comparing your mod and map files with the server's list.");
  weak_wrapped_text(
      "The first check after new maps reads every file once; after that it takes a moment.");
}

void draw_failed(const std::string& message) {
  heading("Something went wrong");
  space(8.0f);
  card(CardVariant::Error, [&message] {
    wrapped_text(message, palette::kError);
    space(4.0f);
    // The advice is chosen by a substring of the error message, so it follows that exact wording.
    if (message.find("rebuild the file list") != std::string::npos) {
      wrapped_text(
          "The mod on the server was updated after its file list was built. The host runs "
          "build-manifest.cmd (or build-local-test.cmd) and you press Try again.");
    } else {
      wrapped_text("If this keeps happening, open Settings and check the file list URL.");
    }
  });
}

// The list's name in the title style, with the copy-address control at the row's right end
// when at least 300 points are left beside the name, else on its own row below.
void draw_title_row(const std::string& name, const std::string& address,
                    std::optional<UiAction>& action) {
  ImGui::PushFont(style_font(TextStyle::Title));
  const float name_width = ImGui::CalcTextSize(name.c_str()).x;
  const float row_width = ImGui::GetContentRegionAvail().x;
  // Decided from the name's one-line width in the title font; example: a 900-wide row and a
  // 550-wide name leave 350, enough for the control to stay beside it.
  const bool beside = row_width - name_width >= kCopyAddressRoom;
  wrapped_text(name);
  // Read before the font is popped so the rectangle is the title's own, used below to centre the
  // control vertically against it.
  const float title_top = ImGui::GetItemRectMin().y;
  const float title_height = ImGui::GetItemRectSize().y;
  ImGui::PopFont();
  if (beside) {
    const float control = copy_address_width(address);
    const float right = ImGui::GetCursorScreenPos().x + row_width;
    ImGui::SameLine();
    // Right-aligns the control by its measured width, never left of where SameLine placed it, and
    // centres it on the title's height.
    ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, right - control),
                                     title_top + (title_height - ImGui::GetFrameHeight()) / 2));
  }
  copy_address_control(address, action);
}

void draw_offline_note(const std::string& note) {
  space(10.0f);
  card(CardVariant::Warning, [&note] {
    FlowRow row;
    row.next(0.0f);
    pill_badge("Offline mode", palette::kWarning);
    row.next(ImGui::CalcTextSize(note.c_str()).x);
    wrapped_text(note);
    weak_wrapped_text("You can still play with the files you have.");
  });
}

void draw_links(const std::vector<Link>& links, std::optional<UiAction>& action) {
  space(8.0f);
  FlowRow row;
  for (std::size_t i = 0; i < links.size(); ++i) {
    // The index suffix gives each button its own ImGui id, so two links with the same label stay
    // distinct.
    const std::string label = links[i].label + "##link" + std::to_string(i);
    row.next(button_width(label));
    if (button(label)) action = UiAction{UiAction::OpenLink{links[i].url}};
  }
}

void draw_ready(const LauncherApp& app, const AppPhase::Ready& ready,
                std::optional<UiAction>& action) {
  const std::string address = app.server_address(ready.manifest);
  draw_title_row(ready.manifest.name, address, action);
  draw_server_status_block(app.state(), address);
  if (ready.offline_note) draw_offline_note(*ready.offline_note);
  if (ready.manifest.motd) {
    space(10.0f);
    card(CardVariant::Neutral, [&ready] {
      section_title("MESSAGE OF THE DAY");
      wrapped_text(*ready.manifest.motd);
    });
  }
  if (!ready.manifest.links.empty()) draw_links(ready.manifest.links, action);
  space(10.0f);
  // The warning shows only after detection has run and found nothing, not while it is still
  // pending.
  if (app.state().cod4x_detection_ran && !app.state().cod4x_detected) {
    card(CardVariant::Warning, [&app, &action] { draw_cod4x_missing_block(app, action); });
    space(10.0f);
  }
  card(CardVariant::Neutral, [&app, &action] { draw_files_block(app, action); });
}

void draw_download_stats(const DownloadProgress& progress) {
  FlowRow row;
  // Each stat is measured in the font it is drawn in, so the row is given the width actually
  // drawn.
  const auto item = [&row](const std::string& value, ImFont* font, ImU32 colour) {
    ImGui::PushFont(font);
    row.next(ImGui::CalcTextSize(value.c_str()).x);
    text(value, colour);
    ImGui::PopFont();
  };
  ImFont* body = style_font(TextStyle::Body);
  item(
      std::to_string(progress.files_done) + " of " + std::to_string(progress.file_count) + " files",
      bold_font(), palette::kText);
  item("\u00b7", body, palette::kWeakText);
  item(format_size(static_cast<std::uint64_t>(progress.rate.speed())) + "/s", body, palette::kText);
  // The time estimate and its separator are left out when the rate gives none.
  if (const auto left = progress.rate.seconds_left(progress.total_bytes, progress.done_bytes())) {
    item("\u00b7", body, palette::kWeakText);
    item("about " + format_duration(*left) + " left", body, palette::kText);
  }
  if (!progress.failures.empty()) {
    item("\u00b7", body, palette::kWeakText);
    item(std::to_string(progress.failures.size()) + " failed", body, palette::kError);
  }
}

void draw_downloading(const LauncherApp& app, const DownloadProgress& progress) {
  title_text("Downloading");
  draw_server_status_block(app.state(), app.server_address(progress.manifest));
  space(10.0f);
  const std::uint64_t done = progress.done_bytes();
  // A download with no bytes reads as 0 instead of dividing by zero; the division is done in
  // double so large byte counts keep their precision.
  const float fraction = progress.total_bytes == 0
                             ? 0.0f
                             : static_cast<float>(static_cast<double>(done) /
                                                  static_cast<double>(progress.total_bytes));
  progress_bar(fraction, format_size(done) + " / " + format_size(progress.total_bytes), 24.0f);
  draw_download_stats(progress);
  if (!progress.in_flight.empty()) {
    space(10.0f);
    card(CardVariant::Neutral, [&progress] { draw_in_flight(progress); });
  }
}

}  // namespace

// The banner comes first; then at most one phase branch draws, and a phase matching none shows
// only the banner.
void draw_main_content(const LauncherApp& app, std::optional<UiAction>& action) {
  if (has_update_banner(app)) {
    card(CardVariant::Accent, [&app, &action] { draw_update_banner(app, action); });
    space(10.0f);
  }
  const AppPhase& phase = app.state().phase;
  if (phase.is<AppPhase::NoGameFolder>()) {
    draw_no_game_folder();
  } else if (const auto* checking = phase.get_if<AppPhase::Checking>()) {
    draw_checking(*checking, app.clock().now());
  } else if (const auto* ready = phase.get_if<AppPhase::Ready>()) {
    draw_ready(app, *ready, action);
  } else if (const auto* downloading = phase.get_if<AppPhase::Downloading>()) {
    draw_downloading(app, downloading->progress);
  } else if (const auto* failed = phase.get_if<AppPhase::Failed>()) {
    draw_failed(failed->message);
  }
}

}  // namespace zenthor
