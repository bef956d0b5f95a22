/*
 * Draws the main screen's information blocks from the app's state: server status, launcher update
 * banner, CoD4x-missing block and copy-address control. Each block reads a variant state and draws
 * the branch for the alternative it holds. Buttons only record a UiAction into the caller's
 * `action`, leaving the change itself to the launcher's flows. Blocks whose button labels appear
 * elsewhere on screen wrap themselves in an IdScope so ImGui's ids do not clash.
 */
#include "app/screens/feature_blocks.hpp"

#include <imgui.h>

#include <string>
#include <variant>

#include "app/core/launcher_app.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/text.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/widgets.hpp"
#include "core/foundation/formatting.hpp"
#include "core/foundation/version.hpp"

namespace zenthor {

namespace {

constexpr const char* kCopyAddress = "Copy address";
// The CoD4x project's web site, as the launcher's app state opens it.
constexpr const char* kCod4xWebSiteHost = "cod4x.ovh";

// The halo of a status dot: every channel, alpha included, at a quarter.
ImU32 quarter(ImU32 colour) {
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  // Scaling alpha as well makes the halo both darker and fainter: an opaque colour's alpha of 255
  // ends near 64.
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x * 0.25f, c.y * 0.25f, c.z * 0.25f, c.w * 0.25f));
}

// "Online" and the server's details in one row that wraps, then who plays.
void draw_online_server(const ServerStatus& online) {
  FlowRow row;
  // The dot is a square one text line high, so that is the width the row reserves for it.
  row.next(ImGui::GetTextLineHeight());
  status_dot(palette::kSuccess);
  // Each item claims its measured width first, so the row can wrap before an item that would not
  // fit.
  const auto item = [&row](const std::string& value, ImU32 colour) {
    row.next(ImGui::CalcTextSize(value.c_str()).x);
    text(value, colour);
  };
  item("Online", palette::kSuccess);
  // A detail is a weak middle dot as separator, followed by the value in normal text.
  const auto detail = [&item](const std::string& value) {
    item("\u00b7", palette::kWeakText);
    item(value, palette::kText);
  };
  // Hostname and map are skipped when empty. Player count and ping are always shown, e.g. "12 / 24
  // players" and "35 ms".
  if (!online.hostname.empty()) detail(online.hostname);
  detail(std::to_string(online.player_count) + " / " + std::to_string(online.max_players) +
         " players");
  if (!online.map.empty()) detail(online.map);
  detail(std::to_string(online.ping) + " ms");

  if (online.players.empty()) return;
  // Names are joined with ", ", so players "a" and "b" give "Playing now: a, b".
  std::string names;
  for (std::size_t i = 0; i < online.players.size(); ++i) {
    if (i > 0) names += ", ";
    names += online.players[i];
  }
  wrapped_text("Playing now: " + names);
}

// The ids of the buttons drawn while it lives are the block's own.
struct IdScope {
  // Pushing in the constructor and popping in the destructor keeps the ID stack balanced on every
  // early return of the blocks that use it.
  explicit IdScope(const char* name) { ImGui::PushID(name); }
  ~IdScope() { ImGui::PopID(); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

// How far a one-file download (an installer, a launcher build) got.
void draw_one_file_progress(std::uint64_t done, std::uint64_t total) {
  // With no total known the fraction is left empty rather than dividing by zero. Done and total go
  // through double for the division.
  const std::optional<float> fraction =
      total > 0 ? std::optional<float>(
                      static_cast<float>(static_cast<double>(done) / static_cast<double>(total)))
                : std::nullopt;
  progress_bar(fraction, format_size(done) + " / " + format_size(total), 18.0f);
}

}  // namespace

std::optional<std::string> current_map_name(const AppState& state) {
  if (const auto* online = std::get_if<ServerStatus>(&state.server_status.value)) {
    // An online status with an empty map still returns that empty string; only a slot that is not
    // online gives nothing.
    return online->map;
  }
  return std::nullopt;
}

void status_dot(unsigned int colour) {
  const float side = ImGui::GetTextLineHeight();
  // Dummy reserves the square in the layout, and the circles are then drawn over its rectangle.
  // The halo goes first so the core sits on top.
  ImGui::Dummy(ImVec2(side, side));
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 centre(min.x + side / 2, min.y + side / 2);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddCircleFilled(centre, 6.5f, quarter(colour), 20);
  list->AddCircleFilled(centre, 4.0f, colour, 16);
}

void draw_server_status_block(const AppState& state, const std::string& address) {
  const ServerStatusSlot& slot = state.server_status;
  // Each alternative draws its own lines; a slot holding any other alternative draws nothing.
  if (std::holds_alternative<ServerStatusSlot::Asking>(slot.value)) {
    spinner(14.0f, palette::kEmber);
    ImGui::SameLine();
    weak_wrapped_text("Asking " + address + "\u2026");
  } else if (std::holds_alternative<ServerStatusSlot::NotResponding>(slot.value)) {
    status_dot(palette::kWarning);
    ImGui::SameLine();
    wrapped_text("Server not responding", palette::kWarning);
    ImGui::SameLine();
    weak_wrapped_text("(" + address + ")");
    weak_wrapped_text(
        "It may be offline or restarting. Files can still be downloaded and the game will keep "
        "retrying.");
  } else if (const auto* online = std::get_if<ServerStatus>(&slot.value)) {
    draw_online_server(*online);
  }
}

bool has_update_banner(const LauncherApp& app) {
  return !std::holds_alternative<LauncherUpdateState::None>(app.launcher_update().state().value);
}

void draw_update_banner(const LauncherApp& app, std::optional<UiAction>& action) {
  using Kind = UiAction::LauncherUpdate::Kind;
  const auto record = [&action](Kind kind) { action = UiAction{UiAction::LauncherUpdate{kind}}; };
  const LauncherUpdateState& update = app.launcher_update().state();
  const IdScope id("launcher-update");
  // This is empty when no offer is attached, so the texts then read "Launcher v" with no number.
  const std::string version = update.offer ? update.offer->version : std::string();
  // The None state draws nothing here; has_update_banner tells the caller whether to draw the card
  // at all.
  if (std::holds_alternative<LauncherUpdateState::Offered>(update.value)) {
    font_wrapped_text(bold_font(), "Launcher v" + version + " is available", palette::kAccent);
    ImGui::SameLine();
    weak_text(std::string("(you have v") + kVersion + ")");
    if (button("Update now")) record(Kind::Download);
    ImGui::SameLine();
    if (button("Later")) record(Kind::Dismiss);
  } else if (const auto* downloading =
                 std::get_if<LauncherUpdateState::Downloading>(&update.value)) {
    wrapped_text("Downloading launcher v" + version);
    // Without an offer the total passed is 0, which leaves the bar's fraction empty.
    draw_one_file_progress(downloading->bytes_done, update.offer ? update.offer->size : 0);
    if (button("Cancel")) record(Kind::Cancel);
  } else if (std::holds_alternative<LauncherUpdateState::Ready>(update.value)) {
    font_wrapped_text(bold_font(), "Launcher v" + version + " downloaded", palette::kSuccess);
    if (button("Restart to update")) record(Kind::Apply);
  } else if (const auto* failed = std::get_if<LauncherUpdateState::Failed>(&update.value)) {
    wrapped_text("Launcher update failed: " + failed->message, palette::kError);
    // "Retry" records the same Download kind as "Update now".
    if (button("Retry")) record(Kind::Download);
    ImGui::SameLine();
    if (button("Dismiss")) record(Kind::Dismiss);
  }
}

void draw_cod4x_missing_block(const LauncherApp& app, std::optional<UiAction>& action) {
  using Kind = UiAction::Cod4x::Kind;
  const auto record = [&action](Kind kind) { action = UiAction{UiAction::Cod4x{kind}}; };
  status_dot(palette::kWarning);
  ImGui::SameLine();
  font_wrapped_text(bold_font(), "CoD4x client not detected in your game folder",
                    palette::kWarning);
  wrapped_text("The server runs CoD4x, so the game needs the CoD4x client to join.");

  const auto* ready = app.state().phase.get_if<AppPhase::Ready>();
  // The installer offered comes only from a ready phase's manifest. In any other phase, or without
  // a cod4x entry, there is none and the install button is left out.
  const Cod4xInstaller* installer =
      ready && ready->manifest.cod4x ? &*ready->manifest.cod4x : nullptr;
  const Cod4xInstallState& install = app.cod4x_install().state();
  // "Cancel" and "Re-check" are also the action bar's labels: the block's own ids keep apart.
  const IdScope id("cod4x");
  // While downloading, only the progress and "Cancel" show; the return skips the install and web
  // site buttons.
  if (const auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&install.value)) {
    wrapped_text("Downloading the installer");
    draw_one_file_progress(downloading->bytes_done, installer ? installer->size : 0);
    if (button("Cancel")) record(Kind::Cancel);
    return;
  }
  // While the installer runs nothing is offered, so a second install cannot be started from here.
  if (install.installer_running()) {
    spinner(14.0f, palette::kEmber);
    ImGui::SameLine();
    wrapped_text("The CoD4x installer is open. Finish it, then this updates by itself.");
    return;
  }
  if (const auto* failed = std::get_if<Cod4xInstallState::Failed>(&install.value)) {
    // A failure shows its message above the same buttons as before, so the user can try again.
    wrapped_text("Could not install: " + failed->message, palette::kError);
  }

  if (installer) {
    // With a version such as "1.8" the label reads "Install CoD4x 1.8"; with an empty version it
    // is just "Install CoD4x".
    const std::string label =
        installer->version.empty() ? "Install CoD4x" : "Install CoD4x " + installer->version;
    // The bold font is pushed around the button only, so the size note after it stays in the body
    // font.
    ImGui::PushFont(bold_font());
    const bool install_pressed = button(label);
    ImGui::PopFont();
    if (install_pressed) record(Kind::Install);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // Appended, not `"(" + std::string`: GCC 12 takes that for an overlapping copy (a false
    // -Wrestrict) in release builds.
    std::string note = "(";
    note += format_size(installer->size);
    note += " from the server's host)";
    weak_text(note);
  }
  // This button is shown even without an installer, so there is always a way to get the client.
  if (button(std::string("Get it from ") + kCod4xWebSiteHost)) record(Kind::OpenWebSite);
  ImGui::SameLine();
  if (button("Re-check")) record(Kind::Recheck);
}

float copy_address_width(const std::string& address) {
  // This must track copy_address_control's layout: the button, one item spacing, then the address
  // text.
  return button_width(kCopyAddress) + ImGui::GetStyle().ItemSpacing.x +
         ImGui::CalcTextSize(address.c_str()).x;
}

void copy_address_control(const std::string& address, std::optional<UiAction>& action) {
  FlowRow row;
  // The button and the address are separate row items, so in a narrow space the address moves to
  // its own line.
  row.next(button_width(kCopyAddress));
  if (button(kCopyAddress, "Copy the address to invite a friend")) {
    action = UiAction{UiAction::Copy{address}};
  }
  row.next(ImGui::CalcTextSize(address.c_str()).x);
  ImGui::AlignTextToFramePadding();
  weak_wrapped_text(address);
}

}  // namespace zenthor
