/*
 * Tests the settings panel by drawing it headless over a LauncherApp whose game folder lives under
 * the test profile. Clicks and typing go through ImGui input, and each test checks the recorded
 * UiActions and their effect on state, saved Settings and the status line. Each action a frame
 * records is applied right after that frame, so typed text reaches the edit buffers and a click
 * changes state before the next draw. The tests cover folder validation and trimmed saving,
 * Detect, removing the address override, the panel's buttons, and a backup's start, progress,
 * cancel, completion and refusal.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/settings_panel.hpp"
#include "core/foundation/app_paths.hpp"
#include "tests/app/screens_app_fixture.hpp"
#include "tests/support/stand_in_game.hpp"

namespace fs = std::filesystem;

namespace zenthor::test {
namespace {

using A = SettingsAction;

// Wraps a SettingsAction alternative in the UiAction the panel records, so expected vectors
// compare equal to the ones click_panel returns.
template <typename T>
UiAction settings_action(T action) {
  return UiAction{UiAction::SettingsPanel{A{std::move(action)}}};
}

// The settings panel drawn headless over a real LauncherApp; every recorded action is carried out
// right after its frame, as the frame loop does, so typing reaches the edit buffers.
class SettingsScreen : public MainScreenFixture {
 protected:
  // The key map lets type_into press Ctrl+A and Backspace through the KeysDown indices 'A' and 8.
  SettingsScreen() {
    install_stand_in_game(game());
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_Backspace] = 8;
  }
  fs::path game() const { return profile_.root() / "cod4"; }

  // Applying inside the draw keeps the recorded list and the app in step; without apply, typed
  // characters would never reach state().buffers.
  void draw_panel() {
    std::optional<UiAction> action;
    draw_settings_panel_content(*app_, action);
    if (action) {
      actions_.push_back(*action);
      app_->apply(*action);
    }
  }
  // The first frame may record and apply an action, so the second frame's text is the one
  // returned, showing the state after it.
  std::string panel_text() {
    draw([this] { draw_panel(); });
    return draw([this] { draw_panel(); });
  }
  // The warm-up draw comes before the clear, so only actions caused by the click itself are
  // returned.
  std::vector<UiAction> click_panel(std::string_view label) {
    panel_text();
    actions_.clear();
    click(label, [this] { draw_panel(); });
    return actions_;
  }
  // Clicks into the field, optionally selects all and deletes it, then types `text`.
  void type_into(std::string_view field, const std::string& text, bool replace = true) {
    click(field, [this] { draw_panel(); });
    ImGuiIO& io = ImGui::GetIO();
    // Select all, then delete: each key is down for one frame and up for the next, so the panel
    // sees a separate press.
    if (replace) {
      io.KeyCtrl = true;
      io.KeysDown['A'] = true;
      draw([this] { draw_panel(); });
      io.KeysDown['A'] = false;
      io.KeyCtrl = false;
      draw([this] { draw_panel(); });
      io.KeysDown[8] = true;
      draw([this] { draw_panel(); });
      io.KeysDown[8] = false;
      draw([this] { draw_panel(); });
    }
    // An empty text types nothing, which leaves the field cleared when replace is set.
    if (!text.empty()) {
      io.AddInputCharactersUTF8(text.c_str());
      draw([this] { draw_panel(); });
    }
  }
  // Sets the saved folder and the edit buffer together, then refreshes the folder check so the
  // panel reflects that saved folder.
  void save_game_dir(const std::optional<fs::path>& folder) {
    state().settings.game_dir = folder;
    state().buffers.game_dir = folder ? folder->string() : std::string();
    app_->refresh_game_dir_check();
  }
};

TEST_F(SettingsScreen, TypedFolderIsCheckedAndSavedTrimmed) {
  save_game_dir(std::nullopt);
  app_->start_check();
  EXPECT_TRUE(in_order(panel_text(), {"Folder containing iw3mp.exe and main\\"}));

  // The buffer keeps the padding as typed, while Save stores the trimmed path, as the checks after
  // the save show.
  type_into("game_dir", "  " + game().string() + "  ");
  EXPECT_EQ(state().buffers.game_dir, "  " + game().string() + "  ");
  const std::string shown = panel_text();
  EXPECT_TRUE(in_order(shown, {"Game found"})) << shown;
  // A writable folder not saved yet is no read-only folder.
  EXPECT_EQ(shown.find("read-only"), std::string::npos) << shown;
  EXPECT_EQ(state().settings.game_dir, std::nullopt);  // nothing saved by typing

  // Appending "x" without replacing makes the path invalid and shows the not-found line; the
  // padded valid path is then typed back before saving.
  type_into("game_dir", "x", false);
  EXPECT_TRUE(in_order(panel_text(), {"No iw3mp.exe and main\\ in that folder"}));
  type_into("game_dir", "  " + game().string() + "  ");

  EXPECT_EQ(click_panel("Save and re-check"), std::vector{settings_action(A::SaveAndRecheck{})});
  EXPECT_EQ(state().settings.game_dir, game());
  // Settings::load reads the settings back, so this checks that the saved value persisted and was
  // not only changed in memory.
  EXPECT_EQ(Settings::load().game_dir, game());
  EXPECT_EQ(state().status->text, "Settings saved");
  EXPECT_FALSE(state().phase.is<AppPhase::NoGameFolder>());
}

TEST_F(SettingsScreen, ClearingTheFolderRemovesItAndTheNextCheckFindsNone) {
  save_game_dir(game());
  // An empty field saves as no folder; the recheck then lands in NoGameFolder with the settings
  // still open.
  type_into("game_dir", "");
  EXPECT_EQ(state().buffers.game_dir, "");
  click_panel("Save and re-check");
  EXPECT_EQ(state().settings.game_dir, std::nullopt);
  EXPECT_EQ(Settings::load().game_dir, std::nullopt);
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_TRUE(state().settings_open);
}

TEST_F(SettingsScreen, BlankAddressOverrideIsRemovedOthersTrimmed) {
  save_game_dir(game());
  state().settings.server_override = "10.0.0.1:28960";
  state().buffers.server_override = "10.0.0.1:28960";
  // A field holding only spaces counts as blank and removes the override; the other fields are
  // trimmed at both ends.
  type_into("server_override", "   ");
  type_into("player_name", " Soap ");
  type_into("extra_args", "+set r_fullscreen 0 ");
  click_panel("Save and re-check");
  EXPECT_EQ(state().settings.server_override, std::nullopt);
  EXPECT_EQ(state().settings.player_name, "Soap");
  EXPECT_EQ(state().settings.extra_args_text, "+set r_fullscreen 0");
  EXPECT_EQ(Settings::load().server_override, std::nullopt);
}

TEST_F(SettingsScreen, DetectFillsTheFieldButKeepsTheSavedFolder) {
  const fs::path steam_game =
      profile_.home() / ".steam" / "steam" / "steamapps" / "common" / "Call of Duty 4";
  install_stand_in_game(steam_game);
  save_game_dir(game());
  // Detect fills only the buffer with the folder it found; the saved folder stays until Save.
  EXPECT_EQ(click_panel("Detect"), std::vector{settings_action(A::Detect{})});
  EXPECT_EQ(state().buffers.game_dir, steam_game.string());
  EXPECT_EQ(state().settings.game_dir, game());
  EXPECT_EQ(state().status->text, "Found the game folder");
}

TEST_F(SettingsScreen, StartBackupNeedsAValidSavedFolderNotJustTheField) {
  // The saved folder is invalid while the field holds a valid one, so "Game found" describes the
  // field, yet Start backup and Open folder go by the saved folder.
  save_game_dir(profile_.root() / "not-a-game");
  app_->start_check();
  state().buffers.game_dir = game().string();
  app_->refresh_game_dir_check();
  const std::string shown = panel_text();
  EXPECT_TRUE(in_order(shown, {"Game found", "Start backup"})) << shown;
  EXPECT_FALSE(item("Start backup").enabled);
  EXPECT_FALSE(has_item("Open folder"));

  save_game_dir(game());
  // Once the saved folder is valid and set_failed has run, both become available.
  set_failed("offline");
  panel_text();
  EXPECT_TRUE(item("Start backup").enabled);
  EXPECT_TRUE(has_item("Open folder"));
}

TEST_F(SettingsScreen, EachButtonRecordsItsAction) {
  save_game_dir(game());
  state().cod4x_detected.reset();
  state().cod4x_detection_ran = true;
  set_failed("offline");
  // Each label maps to the one action its click must record; folder and web openings are observed
  // through window_'s lists.
  const std::pair<std::string, UiAction> cases[] = {
      {"Open folder", settings_action(A::OpenGameFolder{})},
      {"Get CoD4x", settings_action(A::GetCod4x{})},
      {"Open log folder", settings_action(A::OpenLogFolder{})},
      {"Close", UiAction{UiAction::CloseSettings{}}},
  };
  for (const auto& [label, expected] : cases) {
    EXPECT_EQ(click_panel(label), std::vector{expected}) << label;
  }
  // Folders arrive in click order: first the game folder from Open folder, then the data dir from
  // Open log folder.
  EXPECT_EQ(window_.folders, (std::vector<fs::path>{game(), AppPaths::data_dir()}));
  EXPECT_EQ(window_.urls, std::vector<std::string>{kCod4xWebSite});
  EXPECT_TRUE(in_order(panel_text(), {"CoD4x not detected", "The server needs it:"}));
}

TEST_F(SettingsScreen, RunningBackupShowsItsProgressAndCancels) {
  save_game_dir(game());
  auto [tx, rx] = make_channel<BackupEvent>();
  CancelFlag cancel;
  // A Running backup built by hand; the panel renders its numbers as "1.5 MB / 3.0 MB" and "2 of 5
  // files". The cancel flag is shared with the state, so the click sets it.
  app_->backup().state().value =
      BackupState::Running{std::move(rx), profile_.root() / "b", cancel, 5, 3'000'000, 2,
                           1'500'000,     "main/iw_00.iwd",      {}};
  const std::string shown = panel_text();
  EXPECT_TRUE(
      in_order(shown, {"Cancel backup", "1.5 MB / 3.0 MB", "2 of 5 files", "main/iw_00.iwd"}))
      << shown;
  EXPECT_EQ(click_panel("Cancel backup"), std::vector{settings_action(A::CancelBackup{})});
  EXPECT_TRUE(cancel.is_cancelled());
}

TEST_F(SettingsScreen, ABackupRunsToCompletionAndCanBecomeTheGameFolder) {
  write_file(game() / "main" / "iw_00.iwd", "archive");
  save_game_dir(game());
  set_failed("offline");
  const fs::path backup = profile_.root() / "backups" / "cod4";
  // A padded path; the saved backup_dir is its trimmed form.
  type_into("backup_dir", " " + backup.string() + " ");
  EXPECT_EQ(click_panel("Start backup"), std::vector{settings_action(A::StartBackup{})});
  EXPECT_EQ(Settings::load().backup_dir, backup.string());

  // The backup runs on a worker: poll_workers drains its events until it stops running or 60
  // seconds pass.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app_->backup().state().running() && std::chrono::steady_clock::now() < deadline) {
    app_->poll_workers();
    std::this_thread::yield();
  }
  const std::string shown = panel_text();
  // The backup folder is new, so nothing was already there.
  EXPECT_TRUE(in_order(shown, {"Backup complete: ", " files copied, 0 already there (",
                               "Use the backup as the game folder", "Open backup folder"}))
      << shown;
  EXPECT_TRUE(fs::exists(backup / "BACKUP-README.txt"));

  // Adopting the backup sets both the edit buffer and the saved folder.
  click_panel("Use the backup as the game folder");
  EXPECT_EQ(state().buffers.game_dir, backup.string());
  EXPECT_EQ(state().settings.game_dir, backup);
}

TEST_F(SettingsScreen, BackupIntoTheGameFolderIsNotStarted) {
  save_game_dir(game());
  set_failed("offline");
  // A backup folder inside the game folder is refused: nothing runs and the status line gives the
  // reason.
  type_into("backup_dir", (game() / "main").string());
  click_panel("Start backup");
  EXPECT_FALSE(app_->backup().state().running());
  EXPECT_EQ(state().status->text,
            "Backup not started: the backup folder is inside the game folder");
}

}  // namespace
}  // namespace zenthor::test
