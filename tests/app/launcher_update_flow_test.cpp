// The launcher update flow of the application: the offer after each check, the download into
// the update folder, cancel, later, retry and the restart; with a stand-in for the rule of which
// builds this launcher can run and for the swap, and with this build's own rule on Linux.

#include <string>

#include <gtest/gtest.h>

#include "core/foundation/version.hpp"
#include "tests/app/app_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using UpdateKind = UiAction::LauncherUpdate::Kind;

const std::string kBuild = "a new launcher build";

class LauncherUpdateFlow : public AppFixture {
 protected:
  // A policy that offers and accepts every build, downloads into the profile and records the
  // swap instead of ending the test.
  SelfUpdatePolicy stand_in_policy() {
    return SelfUpdatePolicy{
        .offers = [](std::string_view) { return true; },
        .accepts = [this](const fs::path&) -> Status {
          if (refuse_) return fail("not a program for this system");
          return {};
        },
        .update_folder = [this]() -> Result<fs::path> { return update_folder(); },
        .apply =
            [this](const fs::path& downloaded, const platform::ExpectedFile& expected) {
              applied_.push_back(downloaded);
              applied_as_.push_back(expected);
              return Error("moved nothing").context("move the running launcher aside to x.old");
            }};
  }

  fs::path update_folder() const { return profile_.root() / "app" / "launcher-update"; }

  void announce(const std::string& version, const std::string& content = kBuild) {
    write_file(profile_.root() / "digest-scratch", content);
    manifest_.launcher =
        LauncherUpdate{version, mirror_.base_url() + "/zenthor-launcher.exe", content.size(),
                       file_sha256(profile_.root() / "digest-scratch").value()};
    mirror_.put("zenthor-launcher.exe", content);
    publish();
  }

  void start_with(SelfUpdatePolicy policy) {
    save_settings();
    app_ =
        std::make_unique<LauncherApp>(window_, clock_, launcher_http_profile(), std::move(policy));
    ASSERT_TRUE(run_until_phase<AppPhase::Ready>());
  }

  void check_again() {
    app_->apply(UiAction{UiAction::Recheck{}});
    ASSERT_TRUE(run_until_phase<AppPhase::Ready>());
  }

  void act(UpdateKind kind) { app_->apply(UiAction{UiAction::LauncherUpdate{kind}}); }
  LauncherUpdateState& update() { return app_->launcher_update().state(); }
  template <typename S>
  bool update_is() {
    return std::holds_alternative<S>(update().value);
  }

  bool refuse_ = false;
  std::vector<fs::path> applied_;
  std::vector<platform::ExpectedFile> applied_as_;  // what each swap was to check the build as
};

TEST_F(LauncherUpdateFlow, OnlyNewerVersionsAreOfferedAndAnOfferStandsUntilTheBlockChanges) {
  announce(kVersion);
  start_with(stand_in_policy());
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());

  announce("0.3.7");
  check_again();
  ASSERT_TRUE(update_is<LauncherUpdateState::Offered>());
  EXPECT_TRUE(logged("launcher v0.3.7 offered by the manifest"));

  // The same block leaves a failure alone; a changed one is offered afresh.
  update().value = LauncherUpdateState::Failed{"earlier"};
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::Failed>());
  announce("v0.4");
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::Offered>());
  EXPECT_EQ(update().offer->version, "v0.4");

  manifest_.launcher.reset();
  publish();
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());
  EXPECT_FALSE(update().offer);
}

TEST_F(LauncherUpdateFlow, DownloadsIntoTheUpdateFolderAndRestarts) {
  announce("0.4.0");
  start_with(stand_in_policy());
  act(UpdateKind::Download);
  ASSERT_TRUE(update_is<LauncherUpdateState::Downloading>());
  const fs::path target = update_folder() / "zenthor-launcher.exe";
  EXPECT_TRUE(logged("downloading launcher v0.4.0 to " + target.string()));
  ASSERT_TRUE(run_until([&] { return !update().downloading(); }));
  ASSERT_TRUE(update_is<LauncherUpdateState::Ready>());
  EXPECT_EQ(read_file_text(target), kBuild);
  EXPECT_TRUE(logged("launcher update ready at " + target.string()));

  // A failed swap names its step, and the build stays ready for another try.
  act(UpdateKind::Apply);
  EXPECT_EQ(applied_, std::vector<fs::path>{target});
  // The swap checks the build again against what the file list said it is.
  ASSERT_EQ(applied_as_.size(), 1u);
  EXPECT_EQ(applied_as_[0].size, kBuild.size());
  EXPECT_EQ(applied_as_[0].sha256, manifest_.launcher->sha256);
  EXPECT_TRUE(logged("applying launcher update"));
  const std::string error = "move the running launcher aside to x.old: moved nothing";
  EXPECT_TRUE(logged("update apply failed: " + error));
  EXPECT_EQ(status_text(), "Could not apply the update: " + error);
  EXPECT_EQ(state().status->colour, StatusColour::Error);
  EXPECT_TRUE(update_is<LauncherUpdateState::Ready>());
}

TEST_F(LauncherUpdateFlow, ABuildThisLauncherCannotRunNeverBecomesReady) {
  announce("0.4.0");
  refuse_ = true;
  start_with(stand_in_policy());
  act(UpdateKind::Download);
  ASSERT_TRUE(run_until([&] { return !update().downloading(); }));
  const auto* failed = std::get_if<LauncherUpdateState::Failed>(&update().value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "not a program for this system");
  EXPECT_TRUE(logged("launcher update failed: not a program for this system"));

  refuse_ = false;
  act(UpdateKind::Download);  // "Retry"
  ASSERT_TRUE(run_until([&] { return !update().downloading(); }));
  EXPECT_TRUE(update_is<LauncherUpdateState::Ready>());
}

TEST_F(LauncherUpdateFlow, CancelGoesBackToTheOfferAndLaterUntilTheNextCheck) {
  announce("0.4.0");
  start_with(stand_in_policy());
  mirror_.hold_answers();
  act(UpdateKind::Download);
  act(UpdateKind::Cancel);
  EXPECT_TRUE(update_is<LauncherUpdateState::Offered>());
  mirror_.release_answers();

  act(UpdateKind::Dismiss);
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::Offered>());
  EXPECT_EQ(log_count("launcher v0.4.0 offered by the manifest"), 2u);
}

// A check whose list no longer offers the build being downloaded cancels that download: it
// must not go on writing a build nothing offers.
TEST_F(LauncherUpdateFlow, AnOfferWithdrawnWhileItsBuildDownloadsCancelsTheDownload) {
  announce("0.4.0");
  mirror_.put("zenthor-launcher.exe", MirrorFile{kBuild, MirrorBehaviour::HoldMidBody, 4});
  start_with(stand_in_policy());
  act(UpdateKind::Download);
  ASSERT_TRUE(mirror_.wait_until_held(1));

  manifest_.launcher.reset();
  publish();
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());
  EXPECT_TRUE(app_->launcher_update().running()) << "the cancelled run has not let go yet";
  mirror_.release_answers();
  ASSERT_TRUE(app_->launcher_update().wait_for_end(std::chrono::seconds(30)));
  EXPECT_TRUE(update_is<LauncherUpdateState::None>()) << "no build became ready";
  EXPECT_TRUE(applied_.empty());
}

TEST_F(LauncherUpdateFlow, ThisLinuxBuildDoesNotOfferTheListsWindowsLauncher) {
  announce("0.4.0");
  start_with(native_self_update_policy());
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());
  check_again();
  EXPECT_TRUE(update_is<LauncherUpdateState::None>());
  EXPECT_EQ(log_count("launcher v0.4.0 offered by the file list is a Windows program; this build "
                      "is updated with its sources"),
            1u);
  EXPECT_EQ(log_count("launcher v0.4.0 offered by the manifest"), 0u);
}

}  // namespace
}  // namespace zenthor::test
