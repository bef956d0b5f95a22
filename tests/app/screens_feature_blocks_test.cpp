// The CoD4x-missing block and the launcher update banner on the main screen, in each state, and
// the actions their buttons record.

#include <string>

#include <gtest/gtest.h>

#include "app/screens/feature_blocks.hpp"
#include "core/foundation/version.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

using Cod4xKind = UiAction::Cod4x::Kind;
using UpdateKind = UiAction::LauncherUpdate::Kind;

// The heading and explanation appear in every state of the block, so the tests share them.
constexpr const char* kHeading = "CoD4x client not detected in your game folder";
constexpr const char* kExplanation =
    "The server runs CoD4x, so the game needs the CoD4x client to join.";

// Fixture for the block shown when detection has run and found no client. It starts the app Ready
// with a manifest that offers a 5.3 MB installer, version 21.2.
class Cod4xBlock : public MainScreenFixture {
 protected:
  Cod4xBlock() {
    // The block needs both conditions: detection has run and found nothing.
    // GoesAwayOnceCoD4xIsFound checks the opposite case.
    state().cod4x_detection_ran = true;
    state().cod4x_detected.reset();
    Manifest manifest = sample_manifest();
    manifest.cod4x = Cod4xInstaller{"21.2", "http://127.0.0.1:1/cod4x_setup.exe", 5'300'000,
                                    std::string(64, 'a')};
    // The empty SyncPlan leaves nothing to download, so only the block and the plain files section
    // are drawn.
    set_ready(std::move(manifest), SyncPlan{});
  }

  // Replaces the installer offer inside the Ready phase's manifest. std::get throws
  // std::bad_variant_access if the phase is not Ready, so this only works after the constructor's
  // set_ready.
  void set_installer(std::optional<Cod4xInstaller> installer) {
    std::get<AppPhase::Ready>(state().phase.value).manifest.cod4x = std::move(installer);
  }

  // Puts the installer into Downloading with `bytes` already received. The sender end goes into a
  // member so it outlives this call; the receiver is moved into the state.
  void set_downloading(std::uint64_t bytes) {
    auto [sender, receiver] = make_channel<DownloadEvent>();
    cod4x_sender_.emplace(std::move(sender));
    app_->cod4x_install().state().value =
        Cod4xInstallState::Downloading{std::move(receiver), "/tmp/x.exe", CancelFlag(), bytes};
  }

  // Clicks the last item labelled `label` (the action bar below has its own "Re-check" and
  // "Cancel") and returns the actions recorded meanwhile.
  std::vector<UiAction> click_last(std::string_view label) {
    // Draws a frame first so that items() holds this frame's items to search.
    screen_text();
    ProbedItem target;
    // A later match overwrites an earlier one, so the last item drawn with the label wins. If
    // nothing matches, target keeps its default value.
    for (const ProbedItem& i : items()) {
      if (i.label == label) target = i;
    }
    // Drops the actions recorded by the search frame, so only the click's own actions are
    // returned.
    actions_.clear();
    // This is the same sequence as ScreenFixture::click: press over the item's centre, release in
    // the next frame, then move the mouse far off screen before a final frame.
    runner_.move_mouse(
        ImVec2((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2));
    runner_.set_mouse_down(true);
    draw([this] { draw_screen(); });
    runner_.set_mouse_down(false);
    draw([this] { draw_screen(); });
    runner_.move_mouse(ImVec2(-1000, -1000));
    draw([this] { draw_screen(); });
    return actions_;
  }

  // Sender end of the download channel that set_downloading creates.
  std::optional<Sender<DownloadEvent>> cod4x_sender_;
};

// Idle state: the install button with version and size, the web site button, then the block's
// Re-check, all before the FILES heading.
TEST_F(Cod4xBlock, IdleOffersTheInstallerTheWebSiteAndRecheck) {
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(
      text, {kHeading, kExplanation, "Install CoD4x 21.2", "(5.3 MB from the server's host)",
             "Get it from cod4x.ovh", "Re-check", "FILES"}));
  EXPECT_EQ(click_on("Install CoD4x 21.2"),
            std::vector{UiAction{UiAction::Cod4x{Cod4xKind::Install}}});
  EXPECT_EQ(click_on("Get it from cod4x.ovh"),
            std::vector{UiAction{UiAction::Cod4x{Cod4xKind::OpenWebSite}}});
  // The block's Re-check records Cod4x Recheck, which is a different action from the one the
  // action bar's button would record.
  EXPECT_EQ(click_last("Re-check"), std::vector{UiAction{UiAction::Cod4x{Cod4xKind::Recheck}}});
}

// An empty version must give the label "Install CoD4x" with no space appended.
TEST_F(Cod4xBlock, AnInstallerWithoutVersionHasNoTrailingSpace) {
  set_installer(
      Cod4xInstaller{"", "http://127.0.0.1:1/cod4x_setup.exe", 1000, std::string(64, 'a')});
  screen_text();
  EXPECT_TRUE(has_item("Install CoD4x"));
  EXPECT_FALSE(has_item("Install CoD4x "));
}

// Without an installer in the manifest, both the install button and its size note are left out.
TEST_F(Cod4xBlock, WithoutAnInstallerOnlyTheWebSiteAndRecheckAreOffered) {
  set_installer(std::nullopt);
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {kHeading, kExplanation, "Get it from cod4x.ovh", "Re-check"}));
  EXPECT_EQ(text.find("Install CoD4x"), std::string::npos);
  EXPECT_EQ(text.find("from the server's host"), std::string::npos);
}

// The bar shows 1 MB of the installer's 5.3 MB. While downloading, the install and web site
// buttons are hidden, and the block's Cancel is the last item with that label.
TEST_F(Cod4xBlock, DownloadingShowsProgressAndOnlyCancel) {
  set_downloading(1'000'000);
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {kHeading, kExplanation, "Downloading the installer",
                              "1.0 MB / 5.3 MB", "Cancel", "FILES"}));
  EXPECT_EQ(text.find("Get it from"), std::string::npos);
  EXPECT_EQ(text.find("Install CoD4x"), std::string::npos);
  EXPECT_EQ(click_last("Cancel"), std::vector{UiAction{UiAction::Cod4x{Cod4xKind::Cancel}}});
}

TEST_F(Cod4xBlock, ARunningInstallerShowsItsTextAndNoButtons) {
  // InstallerRunning needs a real started process. Only the drawn text is read, so /bin/true is
  // enough.
  auto started = platform::start_process(platform::ProcessSpec{"/bin/true", {}, {}, {}});
  ASSERT_TRUE(started);
  app_->cod4x_install().state().value =
      Cod4xInstallState::InstallerRunning{std::move(*started), std::nullopt};
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(
      text, {kHeading, kExplanation,
             "The CoD4x installer is open. Finish it, then this updates by itself.", "FILES"}));
  EXPECT_EQ(text.find("Get it from"), std::string::npos);
}

// A Failed state puts "Could not install: " before its message and still offers all three buttons
// below it.
TEST_F(Cod4xBlock, AFailureShowsItsMessageAboveTheButtons) {
  app_->cod4x_install().state().value = Cod4xInstallState::Failed{"size mismatch"};
  EXPECT_TRUE(in_order(screen_text(), {kHeading, "Could not install: size mismatch",
                                       "Install CoD4x 21.2", "Get it from cod4x.ovh", "Re-check"}));
}

// Any detected client name hides the whole block.
TEST_F(Cod4xBlock, GoesAwayOnceCoD4xIsFound) {
  state().cod4x_detected = "cod4x_021.dll";
  EXPECT_EQ(screen_text().find(kHeading), std::string::npos);
}

// Fixture with the app Ready and a 2 MB launcher update offer for v0.4.0. Each test sets the
// banner state it needs.
class UpdateBanner : public MainScreenFixture {
 protected:
  UpdateBanner() {
    set_ready(sample_manifest(), SyncPlan{});
    app_->launcher_update().state().offer = LauncherUpdate{
        "0.4.0", "http://127.0.0.1:1/zenthor-launcher", 2'000'000, std::string(64, 'b')};
  }

  // Keeps the download channel's sender end alive for DownloadingShowsProgressAndCancel.
  std::optional<Sender<DownloadEvent>> sender_;
};

// The banner needs an offer. With state None and no offer, no "Launcher v" text is drawn.
TEST_F(UpdateBanner, NoneShowsNothing) {
  app_->launcher_update().state().value = LauncherUpdateState::None{};
  app_->launcher_update().state().offer.reset();
  EXPECT_EQ(screen_text().find("Launcher v"), std::string::npos);
}

// The banner comes above the server name and shows the running version taken from kVersion.
TEST_F(UpdateBanner, OfferedNamesBothVersionsWithUpdateNowAndLater) {
  app_->launcher_update().state().value = LauncherUpdateState::Offered{};
  EXPECT_TRUE(in_order(screen_text(),
                       {"Launcher v0.4.0 is available", std::string("(you have v") + kVersion + ")",
                        "Update now", "Later", "VELMORA Zenthor"}));
  EXPECT_EQ(click_on("Update now"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Download}}});
  EXPECT_EQ(click_on("Later"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Dismiss}}});
}

// 500 KB received of 2.0 MB. The 2.0 MB comes from the offer, since the Downloading state carries
// only the received bytes.
TEST_F(UpdateBanner, DownloadingShowsProgressAndCancel) {
  auto [sender, receiver] = make_channel<DownloadEvent>();
  sender_.emplace(std::move(sender));
  app_->launcher_update().state().value =
      LauncherUpdateState::Downloading{std::move(receiver), "/tmp/l", CancelFlag(), 500'000};
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"Downloading launcher v0.4.0", "500 KB / 2.0 MB", "Cancel"}));
  EXPECT_EQ(text.find("Update now"), std::string::npos);
  EXPECT_EQ(click_on("Cancel"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Cancel}}});
}

// Ready takes the version from the offer, and its button records Apply.
TEST_F(UpdateBanner, ReadyOffersTheRestart) {
  app_->launcher_update().state().value = LauncherUpdateState::Ready{"/tmp/l"};
  EXPECT_TRUE(in_order(screen_text(), {"Launcher v0.4.0 downloaded", "Restart to update"}));
  EXPECT_EQ(click_on("Restart to update"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Apply}}});
}

// Retry records the same Download action as "Update now", and Dismiss records the same action as
// "Later".
TEST_F(UpdateBanner, FailedOffersRetryAndDismiss) {
  app_->launcher_update().state().value = LauncherUpdateState::Failed{"digest mismatch"};
  EXPECT_TRUE(
      in_order(screen_text(), {"Launcher update failed: digest mismatch", "Retry", "Dismiss"}));
  EXPECT_EQ(click_on("Retry"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Download}}});
  EXPECT_EQ(click_on("Dismiss"),
            std::vector{UiAction{UiAction::LauncherUpdate{UpdateKind::Dismiss}}});
}

}  // namespace
}  // namespace zenthor::test
