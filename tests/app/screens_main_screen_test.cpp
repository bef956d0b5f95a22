/*
 * Checks the main screen's text in each application phase: no game folder, checking, ready with
 * various sync plans, and failed. Each test puts the app in a phase with the fixture's set_*
 * helpers, reads screen_text and checks with in_order that the parts come in sequence; find
 * returning npos marks text that must be absent. Clicks go through click_on, which returns the
 * actions recorded. The hashing test also drives the fake clock and the check channel, calling
 * run_frame_logic so that sent progress reaches the state before the screen is drawn.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/formatting.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

using MainScreen = MainScreenFixture;

// A plan with nothing to download, no optional files and no strays, holding only the count of
// files already up to date.
SyncPlan nothing_to_do(std::uint64_t up_to_date) {
  SyncPlan plan;
  plan.up_to_date = up_to_date;
  return plan;
}

TEST_F(MainScreen, NoGameFolderAsksWhereTheGameIs) {
  // A fresh fixture starts in NoGameFolder, so this test needs no setup.
  ASSERT_TRUE(state().phase.is<AppPhase::NoGameFolder>());
  EXPECT_TRUE(in_order(screen_text(),
                       {"[ Open Settings ]", "Where is Call of Duty 4?",
                        "The launcher could not find your game folder. Open Settings and paste "
                        "the folder that contains iw3mp.exe, then Save.",
                        "The launcher only runs the copy you already own; it adds nothing to "
                        "the game itself."}));
}

TEST_F(MainScreen, CheckingShowsADisabledPlayButtonAndWhatIsGoingOn) {
  set_checking();
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"PLAY", "Checking your files",
                              "Comparing your mod and map files with the server's list.",
                              "The first check after new maps reads every file once; after that "
                              "it takes a moment."}));
  // PLAY is reported as an item but disabled, and clicking it records no action.
  EXPECT_FALSE(item("PLAY").enabled);
  EXPECT_TRUE(click_on("PLAY").empty());
}

TEST_F(MainScreen, CheckingShowsHashingProgressOnceHashingHasRunForHalfASecond) {
  // Sizes are given in MiB so that the expected text can be built with format_size instead of
  // being written out.
  constexpr std::uint64_t kMiB = 1024 * 1024;
  set_checking();
  // The expected text below shows the field order: files done, file total, bytes done, bytes
  // total.
  ASSERT_TRUE(check_sender_->send(CheckProgress{0, 4, 0, 40 * kMiB}));
  // run_frame_logic takes the sent report into the state. This first report starts the half-second
  // timer at time zero.
  app_->run_frame_logic();
  EXPECT_EQ(screen_text().find(" of 4 files"), std::string::npos)
      << "a check that reads only briefly shows no count";

  clock_.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(check_sender_->send(CheckProgress{1, 4, 12 * kMiB, 40 * kMiB}));
  ASSERT_TRUE(check_sender_->send(CheckProgress{1, 4, 13 * kMiB, 40 * kMiB}));
  app_->run_frame_logic();
  EXPECT_EQ(screen_text().find(" of 4 files"), std::string::npos) << "later reports do not "
                                                                     "restart the half second";

  // The clock is now 499 ms past the first report, just short of the half second.
  clock_.advance(std::chrono::milliseconds(199));
  EXPECT_EQ(screen_text().find(" of 4 files"), std::string::npos);

  // At exactly 500 ms the count appears, showing the latest report's 13 MiB rather than the
  // earlier 12 MiB.
  clock_.advance(std::chrono::milliseconds(1));
  const std::string progress =
      "1 of 4 files \u00b7 " + format_size(13 * kMiB) + " of " + format_size(40 * kMiB);
  EXPECT_TRUE(in_order(screen_text(), {"Checking your files", progress,
                                       "Comparing your mod and map files with the server's "
                                       "list."}));
  // Showing the progress does not change the phase.
  EXPECT_TRUE(state().phase.is<AppPhase::Checking>());
}

// With nothing to download, the main button is PLAY and the two download buttons are absent. An
// empty message of the day, an empty rotation and no optional files hide their sections.
TEST_F(MainScreen, ReadyWithNothingToDownloadOffersOnlyPlayAndReCheck) {
  set_ready(sample_manifest(), nothing_to_do(12));
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(
      text, {"PLAY", "[ Re-check ]",
             "When the game starts:", "Hide the launcher until the game closes", "VELMORA Zenthor",
             "[ Copy address ]", "127.0.0.1:28960", "FILES", "All 12 files are up to date"}));
  EXPECT_EQ(text.find("DOWNLOAD & PLAY"), std::string::npos);
  EXPECT_FALSE(has_item("Download only"));
  EXPECT_FALSE(has_item("Play without updating"));
  EXPECT_EQ(text.find("already up to date"), std::string::npos) << "no list without downloads";
  EXPECT_EQ(text.find("Extra maps"), std::string::npos) << "the list has no optional files";
  EXPECT_EQ(text.find("Keep extra maps updated with the rest"), std::string::npos);
  EXPECT_EQ(text.find("MESSAGE OF THE DAY"), std::string::npos);
  EXPECT_EQ(text.find("Map rotation"), std::string::npos);
}

// One file changes the noun to "file", but the rest of the sentence stays as it is.
TEST_F(MainScreen, ASingleUpToDateFileKeepsTheTemplate) {
  set_ready(sample_manifest(), nothing_to_do(1));
  EXPECT_TRUE(in_order(screen_text(), {"All 1 file are up to date"}));
}

// One file to download switches the main button to DOWNLOAD & PLAY and adds "Download only" and
// "Play without updating". Each list line is the path, two spaces, then the size in brackets.
TEST_F(MainScreen, OneMissingFileIsCountedSizedAndListed) {
  SyncPlan plan;
  plan.to_download = {listed("mods/zenthor/zenthor.iwd", 2'500'000)};
  set_ready(sample_manifest(), plan);
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"DOWNLOAD & PLAY", "[ Download only ]", "[ Play without updating ]",
                              "[ Re-check ]", "FILES", "1 file to download (2.5 MB)",
                              "0 already up to date", "mods/zenthor/zenthor.iwd  (2.5 MB)"}));
}

// Files are listed in plan order, not sorted by path or size. The total is 40,000,000 + 1,500,000
// + 999 = 41,500,999 bytes, shown as 41.5 MB.
TEST_F(MainScreen, TheDownloadListKeepsThePlansOrderAndSumsTheSizes) {
  SyncPlan plan;
  plan.to_download = {listed("usermaps/mp_big/mp_big.ff", 40'000'000),
                      listed("mods/zenthor/z_a.iwd", 1'500'000), listed("mods/zenthor/b.iwd", 999)};
  plan.up_to_date = 7;
  set_ready(sample_manifest(), plan);
  EXPECT_TRUE(
      in_order(screen_text(), {"3 files to download (41.5 MB)", "7 already up to date",
                               "usermaps/mp_big/mp_big.ff  (40.0 MB)",
                               "mods/zenthor/z_a.iwd  (1.5 MB)", "mods/zenthor/b.iwd  (999 B)"}));
}

// The total adds missing and present optional files: 3 missing + 2 up to date = 5. The size to
// fetch is 1.0 + 1.0 + 0.5 = 2.5 MB.
TEST_F(MainScreen, ExtraMapsCountWhatIsMissingOfAllOptionalFiles) {
  SyncPlan plan = nothing_to_do(4);
  plan.optional_to_download = {listed("usermaps/mp_x/mp_x.ff", 1'000'000, true),
                               listed("usermaps/mp_y/mp_y.ff", 1'000'000, true),
                               listed("usermaps/mp_z/mp_z.ff", 500'000, true)};
  plan.optional_up_to_date = 2;
  set_ready(sample_manifest(), plan);
  EXPECT_TRUE(in_order(screen_text(),
                       {"All 4 files are up to date", "Extra maps: 3 of 5 files to fetch (2.5 MB)",
                        "[ Download extra maps ]", "Keep extra maps updated with the rest"}));

  // With none missing, the line reports all five present and the download button goes away, while
  // the keep-updated option stays.
  plan.optional_to_download.clear();
  plan.optional_up_to_date = 5;
  set_ready(sample_manifest(), plan);
  const std::string text = screen_text();
  EXPECT_TRUE(
      in_order(text, {"Extra maps: all 5 files present", "Keep extra maps updated with the rest"}));
  EXPECT_FALSE(has_item("Download extra maps"));
}

// A stray is shown by its file name only, and with one stray the button says "file", not "files".
TEST_F(MainScreen, OneStrayIsNamedAndOfferedToBeMovedAside) {
  SyncPlan plan = nothing_to_do(3);
  plan.strays = {std::filesystem::path("mods/zenthor/zz_old_weapons.iwd")};
  set_ready(sample_manifest(), plan);
  EXPECT_TRUE(in_order(
      screen_text(),
      {"1 file(s) in your mod folder are not on the server and would get you kicked:",
       "zz_old_weapons.iwd",
       "If you just added them to the server too, the list refreshes on its own. Otherwise move "
       "them into _not_on_server, inside the mod folder (nothing is deleted).",
       "[ Move 1 file aside ]"}));
}

// Three strays make the button plural and list each name in plan order.
TEST_F(MainScreen, SeveralStraysAreCountedInTheButton) {
  SyncPlan plan = nothing_to_do(3);
  plan.strays = {"mods/zenthor/a.iwd", "mods/zenthor/b.iwd", "mods/zenthor/c.iwd"};
  set_ready(sample_manifest(), plan);
  EXPECT_TRUE(in_order(screen_text(), {"3 file(s) in your mod folder", "a.iwd", "b.iwd", "c.iwd",
                                       "[ Move 3 files aside ]"}));
}

// The sample manifest gives a rotation of 0 maps. Both sections start closed: the map names appear
// only after a click on the title.
TEST_F(MainScreen, MapSectionsAreTitledWithTheirCountsAndOpenToTheNames) {
  Manifest manifest = sample_manifest();
  manifest.extra_maps = {"mp_crash_snow", "mp_killhouse", "mp_shipment_long", "mp_rust"};
  set_ready(manifest, nothing_to_do(1));
  EXPECT_TRUE(in_order(screen_text(), {"Map rotation (0 maps)", "Other maps on the server (4)"}));

  click_on("Other maps on the server (4)");
  EXPECT_TRUE(
      in_order(screen_text(), {"Map rotation (0 maps)", "Other maps on the server (4)",
                               "mp_crash_snow", "mp_killhouse", "mp_shipment_long", "mp_rust"}));
}

// Without extra maps, the second section is not drawn at all.
TEST_F(MainScreen, OnlyTheRotationSectionWithoutOtherMaps) {
  Manifest manifest = sample_manifest();
  manifest.maps = {"mp_crossfire", "mp_backlot"};
  set_ready(manifest, nothing_to_do(1));
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"Map rotation (2 maps)"}));
  EXPECT_EQ(text.find("Other maps on the server"), std::string::npos);
}

TEST_F(MainScreen, MessageOfTheDayLinksAndOfflineNoteInTheirOrder) {
  Manifest manifest = sample_manifest();
  manifest.motd = "Double XP all weekend.";
  manifest.links = {{"Discord", "https://example.org/discord"},
                    {"Rules", "https://example.org/rules"}};
  // The third argument of set_ready is the offline note. It is drawn under "Offline mode", after
  // the server name and before the message of the day.
  set_ready(manifest, nothing_to_do(2),
            "Could not reach the file host. Using the file list saved on 2026-12-01.");
  EXPECT_TRUE(in_order(screen_text(),
                       {"VELMORA Zenthor", "Offline mode",
                        "Could not reach the file host. Using the file list saved on 2026-12-01.",
                        "You can still play with the files you have.", "MESSAGE OF THE DAY",
                        "Double XP all weekend.", "[ Discord ]", "[ Rules ]", "FILES"}));
}

// The CoD4x block comes before the FILES section.
TEST_F(MainScreen, AMissingCoD4xClientGetsAWarningBeforeTheFiles) {
  state().cod4x_detection_ran = true;
  state().cod4x_detected.reset();
  set_ready(sample_manifest(), nothing_to_do(2));
  EXPECT_TRUE(in_order(screen_text(), {"CoD4x client not detected in your game folder", "FILES"}));
}

// A set override replaces the manifest's address both on screen and in the copied text.
TEST_F(MainScreen, TheServerOverrideIsTheAddressShownAndCopied) {
  state().settings.server_override = "play.example.org:28961";
  set_ready(sample_manifest(), nothing_to_do(2));
  EXPECT_TRUE(in_order(screen_text(), {"[ Copy address ]", "play.example.org:28961"}));
  EXPECT_EQ(click_on("Copy address"),
            std::vector<UiAction>{UiAction{UiAction::Copy{"play.example.org:28961"}}});

  // An override of only spaces counts as unset, so the manifest's address is shown again.
  state().settings.server_override = "   ";
  EXPECT_TRUE(in_order(screen_text(), {"[ Copy address ]", "127.0.0.1:28960"}));
}

// A general failure gets the "Try again" button, the message word for word, and the hint to check
// the file list URL.
TEST_F(MainScreen, FailedShowsTheMessageAndTheGeneralHint) {
  set_failed(
      "Could not load the file list from http://127.0.0.1:28980/manifest.json: GET: "
      "connection refused");
  EXPECT_TRUE(in_order(screen_text(),
                       {"[ Try again ]", "Something went wrong",
                        "Could not load the file list from http://127.0.0.1:28980/manifest.json: "
                        "GET: connection refused",
                        "If this keeps happening, open Settings and check the file list URL."}));
}

// A message asking the host to rebuild the file list replaces the general hint with one addressed
// to the host.
TEST_F(MainScreen, AMessageAboutRebuildingTheListGetsTheHostHint) {
  set_failed(
      "Could not check your files: mods/zenthor/z.iwd changed on the server: ask the host "
      "to rebuild the file list");
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"Something went wrong",
                              "The mod on the server was updated after its file list was built. "
                              "The host runs build-manifest.cmd (or build-local-test.cmd) and you "
                              "press Try again."}));
  // The general hint is not drawn alongside the host hint.
  EXPECT_EQ(text.find("If this keeps happening"), std::string::npos);
}

}  // namespace
}  // namespace zenthor::test
