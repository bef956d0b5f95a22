// The CoD4x client flow of the application: detection at each check, the installer's download,
// its start and the wait for it, cancel and resume, re-check and the web site.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/game/mod_base.hpp"
#include "core/sync/writer_lock.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/fake_wine.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using Cod4xKind = UiAction::Cod4x::Kind;

std::string installer_bytes() {
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 % 251);
  return bytes;
}

class Cod4xFlow : public AppFixture {
 protected:
  // Lists the installer in the file list (served unless `file` says otherwise) and checks.
  void start_with_installer(std::optional<MirrorFile> file = std::nullopt,
                            std::string digest_of = installer_bytes()) {
    write_file(profile_.root() / "digest-scratch", digest_of);
    manifest_.cod4x =
        Cod4xInstaller{"21.2", mirror_.base_url() + "/cod4x_setup.exe", installer_bytes().size(),
                       file_sha256(profile_.root() / "digest-scratch").value()};
    mirror_.put("cod4x_setup.exe", file ? *file : MirrorFile{installer_bytes()});
    publish();
    save_settings();
    start();
    ASSERT_TRUE(run_until_phase<AppPhase::Ready>());
  }

  void act(Cod4xKind kind) { app_->apply(UiAction{UiAction::Cod4x{kind}}); }
  Cod4xInstallState& install() { return app_->cod4x_install().state(); }
  template <typename S>
  bool install_is() {
    return std::holds_alternative<S>(install().value);
  }
  fs::path downloaded() const { return AppPaths::downloads_dir() / "cod4x_setup.exe"; }
};

TEST_F(Cod4xFlow, EachCheckLooksAtTheGameFolderAgain) {
  start_with_installer();
  EXPECT_TRUE(state().cod4x_detection_ran);
  EXPECT_EQ(state().cod4x_detected, std::nullopt);

  write_file(game_dir_ / "cod4x_021.dll", "client");
  app_->apply(UiAction{UiAction::Recheck{}});
  ASSERT_TRUE(settle());
  EXPECT_EQ(state().cod4x_detected, "cod4x_021.dll");
}

// The installer closes having installed CoD4x or not; either way the launcher looks again.
struct InstallerCase {
  bool installs;
  const char* status;
  StatusColour colour;
};

class Cod4xInstallerRun : public Cod4xFlow, public ::testing::WithParamInterface<InstallerCase> {};

TEST_P(Cod4xInstallerRun, DownloadsStartsThroughTheShellWaitsAndLooksAgain) {
  // The downloaded file is no program here, so the direct start fails and the shell's
  // `start /wait` (Wine's) runs it; the stand-in wine lasts until released.
  std::optional<fs::path> creates;
  if (GetParam().installs) creates = game_dir_ / "cod4x_021.dll";
  FakeWine wine(profile_, creates);
  start_with_installer();

  act(Cod4xKind::Install);
  ASSERT_TRUE(install_is<Cod4xInstallState::Downloading>());
  ASSERT_TRUE(run_until([&] { return !install().downloading(); }));
  ASSERT_TRUE(install_is<Cod4xInstallState::InstallerRunning>())
      << std::get<Cod4xInstallState::Failed>(install().value).message;
  EXPECT_EQ(read_file_text(downloaded()), installer_bytes());
  EXPECT_EQ(status_text(), "CoD4x installer started. Follow its steps, then come back.");
  EXPECT_EQ(state().status->colour, StatusColour::Warning);
  EXPECT_EQ(app_->frame_delay(), std::chrono::milliseconds(100));

  // Still waited for while the installer is open.
  ASSERT_TRUE(run_until([&] { return wine.recorded_args().has_value(); }));
  frame();
  EXPECT_TRUE(install_is<Cod4xInstallState::InstallerRunning>());

  wine.release();
  ASSERT_TRUE(run_until([&] { return install_is<Cod4xInstallState::Idle>(); }));
  EXPECT_EQ(status_text(), GetParam().status);
  EXPECT_EQ(state().status->colour, GetParam().colour);
  EXPECT_TRUE(logged("downloading CoD4x installer to " + downloaded().string()));
  EXPECT_TRUE(logged("CoD4x installer downloaded, starting " + downloaded().string()));
  EXPECT_TRUE(logged("CoD4x installer closed"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Cod4xInstallerRun,
    ::testing::Values(InstallerCase{true, "CoD4x client installed", StatusColour::Success},
                      InstallerCase{false,
                                    "Installer closed, but CoD4x was not found in the game folder",
                                    StatusColour::Warning}));

TEST_F(Cod4xFlow, CancelReturnsAtOnceAndTheNextInstallResumes) {
  FakeWine wine(profile_);
  wine.release();
  MirrorFile held{installer_bytes(), MirrorBehaviour::HoldMidBody, 50'000};
  start_with_installer(held);

  act(Cod4xKind::Install);
  ASSERT_TRUE(mirror_.wait_until_held(1));
  // The first part has reached the partial file in the downloads folder.
  ASSERT_TRUE(run_until([&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(AppPaths::downloads_dir(), ec)) {
      if (entry.is_regular_file(ec) && entry.file_size(ec) >= 50'000) return true;
    }
    return false;
  }));
  act(Cod4xKind::Cancel);
  EXPECT_TRUE(install_is<Cod4xInstallState::Idle>()) << "cancel needs no frame";
  mirror_.release_answers();  // the held answer ends; the cancelled run stops on its own

  // The cancelled run lets go of the downloads folder on its own.
  ASSERT_TRUE(run_until([&] { return lock_for_writing(AppPaths::downloads_dir()).has_value(); }));
  mirror_.put("cod4x_setup.exe", installer_bytes());
  act(Cod4xKind::Install);
  ASSERT_TRUE(run_until([&] { return !install().downloading(); }));
  EXPECT_TRUE(install_is<Cod4xInstallState::InstallerRunning>());
  EXPECT_EQ(read_file_text(downloaded()), installer_bytes());
  const auto requests = mirror_.requests_for("cod4x_setup.exe");
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_TRUE(requests.back().range);
  EXPECT_NE(*requests.back().range, "bytes=0-");
}

// A cancelled download still holds the downloads folder until its run ends: the flow says so,
// and can be waited for without frames.
TEST_F(Cod4xFlow, ACancelledDownloadRunsUntilItLetsGoAndCanBeWaitedFor) {
  MirrorFile held{installer_bytes(), MirrorBehaviour::HoldMidBody, 50'000};
  start_with_installer(held);
  Cod4xInstallFlow& flow = app_->cod4x_install();

  act(Cod4xKind::Install);
  ASSERT_TRUE(mirror_.wait_until_held(1));
  EXPECT_TRUE(flow.running());
  EXPECT_FALSE(flow.wait_for_end(std::chrono::milliseconds(20))) << "the answer is held";

  flow.cancel();
  EXPECT_TRUE(install_is<Cod4xInstallState::Idle>()) << "the screen shows the cancel at once";
  EXPECT_TRUE(flow.running()) << "the cancelled run has not said it let go";
  mirror_.release_answers();
  ASSERT_TRUE(flow.wait_for_end(std::chrono::seconds(30)));
  EXPECT_FALSE(flow.running());
  EXPECT_TRUE(lock_for_writing(AppPaths::downloads_dir()).has_value());
  EXPECT_TRUE(install_is<Cod4xInstallState::Idle>());
}

// Install pressed right after Cancel waits for the cancelled run to let go of the downloads
// folder, and resumes, instead of failing on the lock that run still holds.
TEST_F(Cod4xFlow, InstallRightAfterCancelWaitsForTheCancelledRun) {
  MirrorFile held{installer_bytes(), MirrorBehaviour::HoldMidBody, 50'000};
  start_with_installer(held);
  act(Cod4xKind::Install);
  ASSERT_TRUE(mirror_.wait_until_held(1));
  act(Cod4xKind::Cancel);
  act(Cod4xKind::Install);
  const auto* failed = std::get_if<Cod4xInstallState::Failed>(&install().value);
  EXPECT_FALSE(failed) << failed->message;
  EXPECT_TRUE(install_is<Cod4xInstallState::Downloading>());
  mirror_.release_answers();
  ASSERT_TRUE(run_until([&] { return !install().downloading(); }));
  EXPECT_EQ(log_count("CoD4x installer downloaded, starting "), 1u) << "the download ended well";
  EXPECT_EQ(log_count("CoD4x installer failed: 1 of 1"), 0u);
}

TEST_F(Cod4xFlow, AFailedDownloadIsShownAndLoggedAndInstallCanBeTriedAgain) {
  start_with_installer(std::nullopt, "other bytes");  // the listed digest does not match
  act(Cod4xKind::Install);
  ASSERT_TRUE(run_until([&] { return !install().downloading(); }));
  const auto* failed = std::get_if<Cod4xInstallState::Failed>(&install().value);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(logged("CoD4x installer failed: " + failed->message));
  EXPECT_FALSE(fs::exists(downloaded()));

  act(Cod4xKind::Install);
  EXPECT_TRUE(install_is<Cod4xInstallState::Downloading>());
}

TEST_F(Cod4xFlow, RecheckAndTheWebSite) {
  start_with_installer();
  app_->cod4x_install().state().value = Cod4xInstallState::Failed{"earlier"};
  act(Cod4xKind::Recheck);
  EXPECT_TRUE(install_is<Cod4xInstallState::Idle>());
  EXPECT_EQ(status_text(), "Still no CoD4x in the game folder");
  EXPECT_EQ(state().status->colour, StatusColour::Warning);

  std::filesystem::create_directories(std::filesystem::path(std::getenv("HOME")) / ".wine" /
                                      "drive_c");
  write_file(*game_data_dir(game_dir_) / "bin" / "launcher.dll", "client");
  act(Cod4xKind::Recheck);
  EXPECT_EQ(status_text(), "CoD4x found (bin\\launcher.dll)");
  EXPECT_EQ(state().status->colour, StatusColour::Success);

  act(Cod4xKind::OpenWebSite);
  EXPECT_EQ(window_.urls, std::vector<std::string>{"https://cod4x.ovh/"});
  EXPECT_TRUE(logged("opening the CoD4x web site https://cod4x.ovh/ from the CoD4x-missing block"));
}

}  // namespace
}  // namespace zenthor::test
