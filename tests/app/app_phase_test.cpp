// The application's phases, driven frame by frame: checks, download runs and their endings.

#include <gtest/gtest.h>

#include "app/core/settings_buffers.hpp"
#include "core/foundation/app_paths.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/udp_status_peer.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test starts from the fixture's throwaway profile, loopback mirror and manual clock; the two
// helpers below build the usual file list and bring the application to Ready before the test acts.
class AppPhaseTest : public AppFixture {
 protected:
  // Two required files on the host, one optional map file, nothing on disk yet.
  void publish_two_files() {
    // The required files come to 3000 + 1000 = 4000 bytes over two files, the totals the download
    // tests expect; the 500-byte map is optional, so it stays out of those totals unless extra
    // maps are asked for.
    add_file("mods/zenthor/zenthor.iwd", std::string(3000, 'z'));
    add_file("mods/zenthor/mod.ff", std::string(1000, 'm'));
    add_file("usermaps/mp_extra/mp_extra.ff", std::string(500, 'x'), /*optional=*/true);
    // publish writes manifest_ as it stands, so it has to follow every add_file; a file added
    // later would be missing from the served list.
    publish();
  }

  // Settings are saved before start so the first check finds the game folder and the mirror's
  // list; the assertions make every caller begin from a finished check in Ready.
  void start_ready() {
    save_settings();
    start();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(state().phase.is<AppPhase::Ready>());
  }
};

TEST_F(AppPhaseTest, StartChecksAndBecomesReadyWithThePlan) {
  // Built with default options, the peer records queries but never answers, so the status slot is
  // expected to stay Asking while requests still arrive.
  UdpStatusPeer server(UdpStatusPeer::Options{});  // a game server that does not answer
  manifest_.server = server.address();
  publish_two_files();
  save_settings();
  start();
  // Straight after start the first check is already running and holds the hash cache, so state has
  // none until the check hands it back.
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_FALSE(state().hash_cache.has_value()) << "the running check holds the hash cache";
  EXPECT_EQ(state().files_root, game_dir_);

  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>());
  EXPECT_TRUE(state().hash_cache.has_value());
  const auto& plan = ready().plan;
  // Only the two required files count here; the optional map is planned on its own in
  // optional_to_download.
  ASSERT_EQ(plan.to_download.size(), 2u);
  EXPECT_EQ(plan.to_download[0].path, "mods/zenthor/zenthor.iwd");
  EXPECT_EQ(plan.optional_to_download.size(), 1u);
  EXPECT_EQ(ready().manifest, manifest_);
  EXPECT_FALSE(ready().offline_note.has_value());
  EXPECT_TRUE(logged("check: 0 up to date, 2 to download, 0 strays"));
  EXPECT_EQ(state().server_status.address, server.address());
  EXPECT_TRUE(std::holds_alternative<ServerStatusSlot::Asking>(state().server_status.value));
  EXPECT_TRUE(server.wait_for_requests(1, 60s)) << "a poller asks the list's server";
}

// With no settings file and nothing found by the search, start goes to NoGameFolder at once, keeps
// the hash cache because no check took it, and opens the settings.
TEST_F(AppPhaseTest, NoGameFolderOpensTheSettingsAndRunsNoCheck) {
  publish_two_files();
  start();  // no settings file, nothing to detect in the throwaway profile
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_TRUE(state().settings_open);
  EXPECT_TRUE(state().hash_cache.has_value());
  EXPECT_FALSE(state().settings.game_dir.has_value());
  // Starting alone does not create a settings file; only a save writes one.
  EXPECT_FALSE(fs::exists(AppPaths::settings_file()));
  frame();
  // With no check or download running, frames are asked for every 1000 ms.
  EXPECT_EQ(window_.delays.back(), 1000ms);
  EXPECT_EQ(log_count("check"), 0u);
}

// The saved folder does not exist, so start searches, finds the game in the profile's Steam
// library, saves it and checks it in the same call.
TEST_F(AppPhaseTest, AGameFoundByTheSearchIsSavedAtOnceAndChecked) {
  publish_two_files();
  const fs::path steam_game =
      profile_.home() / ".steam" / "steam" / "steamapps" / "common" / "Call of Duty 4";
  install_stand_in_game(steam_game);
  save_settings([&](Settings& s) { s.game_dir = profile_.root() / "gone"; });

  start();
  EXPECT_EQ(state().settings.game_dir, steam_game);
  // Loading from disk shows the found folder was written to the settings file, not only kept in
  // memory.
  EXPECT_EQ(Settings::load().game_dir, steam_game);
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_EQ(state().buffers.game_dir, steam_game.string());
  ASSERT_TRUE(settle());
}

// from_settings keeps workers within 1 to 16 (0 becomes 1, 40 becomes 16) and replaces a blank
// backup folder with the default one.
TEST_F(AppPhaseTest, EditBuffersStartFromTheSettings) {
  Settings settings;
  settings.workers = 0;
  settings.backup_dir = "   ";
  auto buffers = SettingsBuffers::from_settings(settings);
  EXPECT_EQ(buffers.workers, 1);
  EXPECT_EQ(buffers.backup_dir, AppPaths::default_backup_dir().string());
  EXPECT_EQ(buffers.game_dir, "");

  settings.workers = 40;
  settings.backup_dir = "/backups/cod4";
  settings.game_dir = "/games/cod4";
  settings.server_override = "10.0.0.1:28960";
  buffers = SettingsBuffers::from_settings(settings);
  EXPECT_EQ(buffers.workers, 16);
  EXPECT_EQ(buffers.backup_dir, "/backups/cod4");
  EXPECT_EQ(buffers.game_dir, "/games/cod4");
  EXPECT_EQ(buffers.server_override, "10.0.0.1:28960");
}

// "Using: {url}" names the address the check works out, also when a saved change meets a check
// that is still running, and when there is no game folder to check.
TEST_F(AppPhaseTest, TheSettingsPanelNamesTheAddressOfEachCheckStart) {
  publish_two_files();
  // Holding answers keeps the first check waiting on its list, so the save below meets a check
  // that is still running.
  mirror_.hold_answers();
  save_settings();
  start();
  EXPECT_EQ(state().buffers.effective_manifest_url, manifest_url());

  // Another list saved while the check runs: that check is discarded and the new one asks
  // the other address (which this mirror does not have).
  const std::string other = mirror_.base_url() + "/other/manifest.json";
  // The spaces around the address are trimmed: the effective URL is exactly `other`.
  state().buffers.manifest_url = "  " + other + " ";
  app_->save_and_recheck();
  EXPECT_EQ(state().buffers.effective_manifest_url, other);
  mirror_.release_answers();
  ASSERT_TRUE(settle());

  state().buffers.manifest_url = "";
  state().buffers.game_dir = "";
  app_->save_and_recheck();
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_EQ(state().buffers.effective_manifest_url, "http://127.0.0.1:28980/manifest.json");
}

// Re-check pressed again, and Save and re-check, while a check runs start no other check. Once
// the hash cache is back no check is out, so one that a press had started would show by then.
TEST_F(AppPhaseTest, ReCheckDuringACheckChangesNothing) {
  publish_two_files();
  start_ready();
  // Held answers keep the re-check waiting, so the second press and the save both land while it
  // runs.
  mirror_.hold_answers();  // the file list arrives late
  app_->apply({UiAction::Recheck{}});
  app_->apply({UiAction::Recheck{}});
  app_->save_and_recheck();
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  mirror_.release_answers();
  ASSERT_TRUE(settle());
  // Waiting for the hash cache as well as for the phase leaves time for any extra check a press
  // might have started to show in the log and the request count.
  ASSERT_TRUE(run_until([&] { return state().hash_cache.has_value(); }));
  EXPECT_EQ(log_count("check: "), 2u);  // the first check and one re-check
  EXPECT_EQ(mirror_.requests_for("manifest.json").size(), 2u);
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
}

// Save and re-check with another game folder while a check runs: the running check is
// discarded and a check of the new folder follows, so Ready describes the folder the settings
// name, and a download goes there.
TEST_F(AppPhaseTest, AFolderSavedDuringACheckIsCheckedInsteadOfTheOldOne) {
  publish_two_files();
  start_ready();
  const std::filesystem::path second = profile_.root() / "games" / "Second";
  // A minimal game folder: an iw3mp.exe and a main directory, with none of the list's files in it.
  write_file(second / "iw3mp.exe", "MZ");
  std::filesystem::create_directories(second / "main");
  mirror_.hold_answers();  // the check of the first folder waits for its list
  app_->apply({UiAction::Recheck{}});
  // Answers are held, so the check started by this Recheck is still running when the new folder is
  // saved.
  ASSERT_TRUE(state().phase.is<AppPhase::Checking>());
  state().buffers.game_dir = second.string();
  app_->save_and_recheck();
  mirror_.release_answers();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>());
  EXPECT_EQ(state().settings.game_dir, second);
  EXPECT_EQ(state().files_root, second);
  EXPECT_EQ(ready().plan.to_download.size(), 2u) << "the new folder holds none of the files";
  // Three checks in all: the one from start_ready, the discarded one of the first folder, and the
  // new folder's.
  EXPECT_EQ(log_count("check: "), 3u);  // the first, the discarded one and the new folder's
}

TEST_F(AppPhaseTest, DownloadOnlyUpdatesTheFilesAndChecksAgain) {
  publish_two_files();
  start_ready();
  // play_after false: the run only updates files, and no game is started when it finishes.
  app_->apply({UiAction::Download{.play_after = false}});
  ASSERT_TRUE(state().phase.is<AppPhase::Downloading>());
  {
    const auto& progress = std::get<AppPhase::Downloading>(state().phase.value).progress;
    // 3000 + 1000 bytes over the two required files; the optional map is not counted.
    EXPECT_EQ(progress.total_bytes, 4000u);
    EXPECT_EQ(progress.file_count, 2u);
    EXPECT_FALSE(progress.play_after);
  }
  EXPECT_TRUE(logged("downloading 2 files, 4000 bytes"));
  frame();
  // While a download runs, frames are asked for every 100 ms.
  EXPECT_EQ(window_.delays.back(), 100ms);

  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  // A finished run goes straight into a new check, not back to Ready, so the plan reflects the
  // files just written.
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_EQ(status_text(), "2 files updated");
  EXPECT_EQ(state().status->colour, StatusColour::Success);
  EXPECT_TRUE(logged("download finished: ok=2 failed=0 cancelled=false"));
  EXPECT_FALSE(state().game.game_running());

  ASSERT_TRUE(settle());
  EXPECT_TRUE(ready().plan.to_download.empty());
  EXPECT_EQ(ready().plan.up_to_date, 2u);
  // The optional map is still outstanding because neither the setting nor the action asked for
  // extra maps.
  EXPECT_EQ(ready().plan.optional_to_download.size(), 1u) << "extra maps were not asked for";
  EXPECT_EQ(read_file_text(game_dir_ / "mods" / "zenthor" / "mod.ff"), std::string(1000, 'm'));
}

TEST_F(AppPhaseTest, DownloadTakesTheExtraMapsWhenTheSettingSaysSo) {
  publish_two_files();
  // With include_extra_maps set, Download takes the optional map too: three files instead of two.
  save_settings([](Settings& s) { s.include_extra_maps = true; });
  start();
  ASSERT_TRUE(settle());
  app_->apply({UiAction::Download{.play_after = false}});
  EXPECT_EQ(std::get<AppPhase::Downloading>(state().phase.value).progress.file_count, 3u);
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  EXPECT_EQ(status_text(), "3 files updated");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(ready().plan.optional_to_download.empty());
}

TEST_F(AppPhaseTest, DownloadExtraMapsFetchesEverythingAndStartsNoGame) {
  publish_two_files();
  start_ready();
  // DownloadExtraMaps plans all three files and sets play_after to false, so no game follows the
  // run.
  app_->apply({UiAction::DownloadExtraMaps{}});
  const auto& progress = std::get<AppPhase::Downloading>(state().phase.value).progress;
  EXPECT_EQ(progress.file_count, 3u);
  EXPECT_FALSE(progress.play_after);
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  EXPECT_FALSE(state().game.game_running());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(ready().plan.optional_to_download.empty());
  EXPECT_TRUE(ready().plan.to_download.empty());
}

TEST_F(AppPhaseTest, DownloadAndPlayStartsTheGameAndANewCheckInTheSameFrame) {
  publish_two_files();
  start_ready();
  app_->apply({UiAction::Download{.play_after = true}});
  ASSERT_TRUE(state().phase.is<AppPhase::Downloading>());

  // Frame by frame: the frame that reads Finished also starts the game and the next check.
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_TRUE(logged("download finished: ok=2 failed=0 cancelled=false"));
  // Exactly one launch line: the frame that reads the finished run starts the game once.
  EXPECT_EQ(log_count("launched game -> 127.0.0.1:28960 (pid "), 1u);
  EXPECT_EQ(status_text(), "Game started, connecting to 127.0.0.1:28960");
  // The launched program leaves a record in the game folder, which shows the game really ran
  // there.
  EXPECT_TRUE(wait_for_stand_in_record(game_dir_).has_value());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(ready().plan.to_download.empty());
}

TEST_F(AppPhaseTest, ARunWhereEveryFileFailsEndsInFailedAndStartsNoCheck) {
  // serve=false lists the files without putting them on the mirror, so every transfer fails.
  add_file("mods/zenthor/zenthor.iwd", std::string(3000, 'z'), false, /*serve=*/false);
  add_file("mods/zenthor/mod.ff", std::string(1000, 'm'), false, /*serve=*/false);
  publish();
  start_ready();
  app_->apply({UiAction::Download{.play_after = true}});
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));

  ASSERT_TRUE(state().phase.is<AppPhase::Failed>());
  const std::string& message = std::get<AppPhase::Failed>(state().phase.value).message;
  // The message names the failure count, the first failed path and the mirror it came from, closed
  // by a parenthesis.
  EXPECT_TRUE(message.starts_with("2 of 2 files failed. First: mods/zenthor/")) << message;
  EXPECT_NE(message.find(" (mirror " + mirror_.base_url()), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with(")")) << message;
  EXPECT_EQ(log_count("failed mods/zenthor/"), 2u);
  EXPECT_TRUE(logged("download finished: ok=0 failed=2 cancelled=false"));
  // The hash cache comes back even though the run failed.
  EXPECT_TRUE(state().hash_cache.has_value());
  EXPECT_FALSE(state().game.game_running());

  // Ten more frames leave the phase at Failed: a failed run starts no check of its own until the
  // user asks.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_TRUE(state().phase.is<AppPhase::Failed>());
  EXPECT_EQ(log_count("check: "), 1u) << "no new check after a failed run";

  // "Try again" checks again.
  app_->apply({UiAction::Recheck{}});
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
}

TEST_F(AppPhaseTest, ACancelledRunAfterFailuresShowsOnlyTheCancelAndChecksAgain) {
  // Listed but not served under add_file; the next call puts a MirrorFile with the Stall behaviour
  // under this path, so the transfer stays in flight.
  add_file("mods/zenthor/big.iwd", std::string(200000, 'b'), false, /*serve=*/false);
  mirror_.put("mods/zenthor/big.iwd",
              MirrorFile{std::string(200000, 'b'), MirrorBehaviour::Stall, 1000});
  // Never served, so this file fails quickly while the big one is still in flight.
  add_file("mods/zenthor/small.ff", std::string(10, 's'), false, /*serve=*/false);
  publish();
  start_ready();
  app_->apply({UiAction::Download{.play_after = true}});
  // The fixture keeps the run's cancel flag so it can stop the run's threads when the test ends.
  keep_cancel_flag();

  // One failure (the small file) and the big file in flight is the state in which the cancel is
  // pressed.
  ASSERT_TRUE(run_until([&] {
    const auto* downloading = state().phase.get_if<AppPhase::Downloading>();
    return downloading && downloading->progress.failures.size() == 1 &&
           downloading->progress.in_flight.contains("mods/zenthor/big.iwd");
  }));
  app_->apply({UiAction::CancelDownload{}});
  // Cancel only raises the flag; the phase changes once the run reports its end.
  EXPECT_TRUE(state().phase.is<AppPhase::Downloading>()) << "stays until the run reports";

  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_EQ(status_text(), "Download cancelled. Partial files resume next time.");
  EXPECT_EQ(state().status->colour, StatusColour::Warning);
  // The interrupted transfer counts as failed too.
  EXPECT_TRUE(logged("download finished: ok=0 failed=2 cancelled=true"));
  EXPECT_FALSE(state().game.game_running());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
}

TEST_F(AppPhaseTest, ProgressFollowsTheRunsEvents) {
  // The big file trickles in; the small one is done at once.
  add_file("mods/zenthor/big.iwd", std::string(200000, 'b'), false, /*serve=*/false);
  // 2000-byte chunks every 100 ms: 200000 bytes take 100 chunks, about ten seconds, long enough to
  // see the transfer part done.
  MirrorFile trickle{std::string(200000, 'b')};
  trickle.chunk = 2000;
  trickle.pause = 100ms;
  mirror_.put("mods/zenthor/big.iwd", trickle);
  add_file("mods/zenthor/small.ff", std::string(10, 's'));
  publish();
  start_ready();
  app_->apply({UiAction::Download{.play_after = false}});
  keep_cancel_flag();

  ASSERT_TRUE(run_until([&] {
    const auto& progress = std::get<AppPhase::Downloading>(state().phase.value).progress;
    auto big = progress.in_flight.find("mods/zenthor/big.iwd");
    return progress.files_done == 1 && big != progress.in_flight.end() && big->second.done > 0;
  }));
  const auto& progress = std::get<AppPhase::Downloading>(state().phase.value).progress;
  const auto& big = progress.in_flight.at("mods/zenthor/big.iwd");
  // completed_bytes counts only finished files (the 10 bytes of small.ff); done_bytes adds what
  // the files in flight have so far.
  EXPECT_EQ(progress.completed_bytes, 10u);
  EXPECT_EQ(big.total, 200000u);
  EXPECT_EQ(progress.done_bytes(), 10u + big.done);
  ASSERT_FALSE(progress.rate.samples().empty());
  // The newest rate sample carries the same byte count that done_bytes gives.
  EXPECT_EQ(progress.rate.samples().back().bytes, progress.done_bytes());
  // The verified digest went into the hash cache at once.
  EXPECT_TRUE(state().hash_cache->entries().contains("mods/zenthor/small.ff"));
  // Cancelling ends the run before the fixture tears down.
  app_->apply({UiAction::CancelDownload{}});
  ASSERT_TRUE(run_until([&] { return !state().phase.is<AppPhase::Downloading>(); }));
}

TEST_F(AppPhaseTest, SaveAndReCheckDuringARunChecksAtOnce) {
  add_file("mods/zenthor/big.iwd", std::string(200000, 'b'), false, /*serve=*/false);
  mirror_.put("mods/zenthor/big.iwd",
              MirrorFile{std::string(200000, 'b'), MirrorBehaviour::Stall, 1000});
  publish();
  start_ready();
  app_->apply({UiAction::Download{.play_after = true}});
  keep_cancel_flag();
  // One frame so the run is under way before the settings change.
  frame();

  // The name's spaces are trimmed, a blank server override is saved as none, and workers is saved
  // as 3.
  state().buffers.player_name = "  Player One  ";
  state().buffers.server_override = "   ";
  state().buffers.workers = 3;
  app_->save_and_recheck();
  // Save and re-check during a run does not wait for the run to end: the phase is Checking at
  // once.
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_EQ(status_text(), "Settings saved");
  const Settings saved = Settings::load();
  EXPECT_EQ(saved.player_name, "Player One");
  EXPECT_FALSE(saved.server_override.has_value());
  EXPECT_EQ(saved.workers, 3u);
  EXPECT_EQ(saved.game_dir, game_dir_);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
  EXPECT_TRUE(state().hash_cache.has_value());
}

TEST_F(AppPhaseTest, SaveAndReCheckWithoutAGameFolderEntersNoGameFolder) {
  publish_two_files();
  start_ready();
  // A folder of spaces counts as no folder: the settings file loses game_dir.
  state().buffers.game_dir = "   ";
  app_->save_and_recheck();
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_TRUE(state().settings_open);
  EXPECT_FALSE(Settings::load().game_dir.has_value());
  EXPECT_TRUE(state().hash_cache.has_value());
}

TEST_F(AppPhaseTest, LeavingACheckForNoGameFolderStillGetsTheHashCacheBack) {
  publish_two_files();
  mirror_.hold_answers();
  save_settings();
  start();
  ASSERT_TRUE(state().phase.is<AppPhase::Checking>());

  // The folder is changed in settings directly, not through the buffers, so Recheck itself finds
  // it missing while the first check still runs.
  state().settings.game_dir = profile_.root() / "nowhere";
  app_->apply({UiAction::Recheck{}});
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_TRUE(state().settings_open);
  mirror_.release_answers();
  // The left check still returns the hash cache once its list arrives, and its result does not
  // take the phase out of NoGameFolder.
  ASSERT_TRUE(run_until([&] { return state().hash_cache.has_value(); }));
  EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());

  state().settings.game_dir = game_dir_;
  app_->apply({UiAction::Recheck{}});
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
}

TEST_F(AppPhaseTest, AGameFolderFixedWhileTheLeftCheckRunsChecksAfreshOnceItReturns) {
  publish_two_files();
  mirror_.hold_answers();
  save_settings();
  start();
  state().settings.game_dir = profile_.root() / "nowhere";
  app_->apply({UiAction::Recheck{}});
  ASSERT_TRUE(state().phase.is<AppPhase::NoGameFolder>());

  state().settings.game_dir = game_dir_;
  // Answers are still held, so the left check has not returned the cache when the folder is fixed.
  app_->apply({UiAction::Recheck{}});
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  mirror_.release_answers();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().phase.is<AppPhase::Ready>());
  EXPECT_TRUE(state().hash_cache.has_value());
  // Two list requests: the left check's and the fresh check of the fixed folder.
  EXPECT_EQ(mirror_.requests_for("manifest.json").size(), 2u) << "a fresh check followed";
}

TEST_F(AppPhaseTest, VerifyAllFilesForgetsTheCacheAndChecksAgain) {
  add_file("mods/zenthor/mod.ff", std::string(1000, 'm'));
  publish();
  // The file on disk matches the list, so the first check hashes it into the cache.
  write_file(game_dir_ / "mods" / "zenthor" / "mod.ff", std::string(1000, 'm'));
  start_ready();
  ASSERT_FALSE(state().hash_cache->entries().empty());

  // verify_all_files clears the cache file to zero entries and starts a check that must read every
  // file again.
  app_->verify_all_files();
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  EXPECT_EQ(status_text(), "Re-reading every file\u2026");
  EXPECT_EQ(state().status->colour, StatusColour::Warning);
  EXPECT_TRUE(logged("verify all: hash cache cleared"));
  EXPECT_EQ(HashCache::load(AppPaths::hash_cache_file()).entries().size(), 0u);

  // The check holds the cache, so a second call finds nothing to clear and logs nothing.
  app_->verify_all_files();  // the cache is out with the check: nothing happens
  EXPECT_EQ(log_count("verify all: "), 1u);
  ASSERT_TRUE(settle());
  EXPECT_EQ(ready().plan.up_to_date, 1u);
  // The check hashed the file again and saved one entry.
  EXPECT_EQ(HashCache::load(AppPaths::hash_cache_file()).entries().size(), 1u);
}

TEST_F(AppPhaseTest, MovingStraysAsideReportsAndChecksAgain) {
  add_file("mods/zenthor/mod.ff", std::string(1000, 'm'));
  publish();
  // old.iwd is not in the list, so the check reports it as a stray.
  write_file(game_dir_ / "mods" / "zenthor" / "old.iwd", "stray");
  start_ready();
  ASSERT_EQ(ready().plan.strays.size(), 1u);

  app_->apply({UiAction::MoveStraysAside{}});
  EXPECT_EQ(status_text(), "Moved 1 file(s) aside");
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(ready().plan.strays.empty());
  // Strays are moved into _not_on_server inside their own folder.
  EXPECT_TRUE(fs::exists(game_dir_ / "mods" / "zenthor" / "_not_on_server" / "old.iwd"));
}

TEST_F(AppPhaseTest, ActionsOutsideTheirPhaseDoNothing) {
  publish_two_files();
  start();  // no settings: NoGameFolder
  ASSERT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  // Each of these needs Ready or a running download, so none applies in NoGameFolder.
  for (const UiAction& action :
       {UiAction{UiAction::Download{true}}, UiAction{UiAction::DownloadExtraMaps{}},
        UiAction{UiAction::Play{}}, UiAction{UiAction::MoveStraysAside{}},
        UiAction{UiAction::CancelDownload{}}}) {
    app_->apply(action);
    EXPECT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  }
  // Nothing set a status message.
  EXPECT_FALSE(state().status.has_value());
  EXPECT_FALSE(state().game.game_running());
}

TEST_F(AppPhaseTest, LinkCopyAndSettingsActions) {
  publish_two_files();
  start();
  // Closed first so that OpenSettings visibly opens the panel.
  state().settings_open = false;
  app_->apply({UiAction::OpenLink{"https://example.org/discord"}});
  EXPECT_EQ(window_.urls, std::vector<std::string>{"https://example.org/discord"});
  EXPECT_TRUE(logged("opening link button https://example.org/discord"));

  app_->apply({UiAction::Copy{"127.0.0.1:28960"}});
  EXPECT_EQ(window_.clipboard, "127.0.0.1:28960");
  EXPECT_EQ(status_text(), "Copied 127.0.0.1:28960");
  EXPECT_EQ(state().status->colour, StatusColour::Success);

  app_->apply({UiAction::OpenSettings{}});
  EXPECT_TRUE(state().settings_open);
}

TEST_F(AppPhaseTest, ARefreshedListShowsTheServerFolderNote) {
  // A host's local file list whose first mirror is the server folder itself.
  const fs::path server = profile_.root() / "server";
  write_file(server / "mods" / "zenthor" / "mod.ff", std::string(1000, 'm'));
  write_file(server / "mods" / "zenthor" / "new.iwd", std::string(2000, 'n'));
  // The first mirror is a local folder path, so the check compares the list with that folder's
  // contents.
  manifest_.mirrors = {server.string()};
  // The list names only mod.ff, while the folder also holds new.iwd: the refreshed list has two
  // files.
  add_file("mods/zenthor/mod.ff", std::string(1000, 'm'), false, false);
  const fs::path list = profile_.root() / "manifest.json";
  write_file(list, manifest_.to_json_indented());
  // The list address is a file path, and the refreshed list is written back to that file.
  save_settings([&](Settings& s) { s.manifest_url = list.string(); });
  start();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  EXPECT_EQ(status_text(), "The server folder changed, file list refreshed (2 files)");
  EXPECT_EQ(ready().manifest.files.size(), 2u);
  EXPECT_TRUE(logged("file list refreshed from the server folder: 2 files"));
  EXPECT_TRUE(logged("wrote the refreshed list to " + list.string()));
  auto written = Manifest::from_json(read_file_text(list));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->files.size(), 2u);
}

TEST_F(AppPhaseTest, FramePacingFollowsTheWork) {
  publish_two_files();
  save_settings();
  start();
  frame();
  // Checking paces frames at 100 ms, and Ready with nothing running at 1000 ms.
  EXPECT_EQ(window_.delays.back(), 100ms) << "checking";
  ASSERT_TRUE(settle());
  frame();
  EXPECT_EQ(window_.delays.back(), 1000ms) << "idle";
}

}  // namespace
}  // namespace zenthor::test
