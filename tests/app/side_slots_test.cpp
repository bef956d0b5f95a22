// The slots beside the main phase that a check updates or a frame drains: the launcher update
// offer and its download, and the polled server address with its poller.

#include <gtest/gtest.h>

#include "core/foundation/channel.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/udp_status_peer.hpp"

namespace zenthor::test {
namespace {

// Fixture: a manifest with one mod file; check_with republishes it with the given launcher block
// and runs a check until Ready.
class SideSlotsTest : public AppFixture {
 protected:
  void SetUp() override { add_file("mods/zenthor/mod.ff", std::string(100, 'm')); }

  // The first call builds the app; later calls send Recheck to the same app, so the slots keep
  // their state between checks, which the offer tests rely on.
  void check_with(const std::optional<LauncherUpdate>& block) {
    manifest_.launcher = block;
    publish();
    if (!app_) {
      save_settings();
      // The offers here are Windows builds: the slots are those of a launcher that runs them.
      app_ = std::make_unique<LauncherApp>(
          window_, clock_, launcher_http_profile(),
          SelfUpdatePolicy{
              .offers = [](std::string_view) { return true; },
              .accepts = [](const std::filesystem::path&) -> Status { return {}; },
              .update_folder = [this]() -> Result<std::filesystem::path> {
                // Downloads go to the profile's launcher-update folder, the same path
                // downloading() uses for its target.
                return profile_.root() / "launcher-update";
              },
              .apply = [](const std::filesystem::path&,
                          const platform::ExpectedFile&) { return Error("not in this test"); }});
    } else {
      // Rechecking the existing app instead of building a new one keeps the update and status
      // slots alive.
      app_->apply({UiAction::Recheck{}});
    }
    ASSERT_TRUE(settle());
    ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  }

  // A stand-in game server that answers with `hostname`.
  static UdpStatusPeer::Options answering(const std::string& hostname) {
    // Only the status query is answered, and its reply carries just a hostname.
    UdpStatusPeer::Options options;
    options.status =
        UdpStatusPeer::Reply{UdpStatusPeer::reply("statusResponse", "\\sv_hostname\\" + hostname)};
    return options;
  }

  // The size 1234 matches the total the Started event reports in the drain test.
  static LauncherUpdate offer(std::string version) {
    return LauncherUpdate{std::move(version), "https://updates.example.org/ZenthorLauncher.exe",
                          1234, std::string(64, 'a')};
  }

  // Pretends the offered build is being downloaded; returns the run's sending end.
  Sender<DownloadEvent> downloading() {
    // Replaces the slot with Downloading on a channel the test holds, so events are fed by hand;
    // bytes_done starts at 0.
    auto [events_tx, events_rx] = make_channel<DownloadEvent>();
    app_->launcher_update().state().value = LauncherUpdateState::Downloading{
        std::move(events_rx), profile_.root() / "launcher-update" / "ZenthorLauncher.exe",
        CancelFlag(), 0};
    return std::move(events_tx);
  }
};

TEST_F(SideSlotsTest, ANewerBuildIsOfferedOnceAndKeptWhileItDownloads) {
  check_with(offer("0.3.7"));
  EXPECT_TRUE(
      std::holds_alternative<LauncherUpdateState::Offered>(app_->launcher_update().state().value));
  EXPECT_EQ(app_->launcher_update().state().offer, offer("0.3.7"));
  EXPECT_EQ(log_count("launcher v0.3.7 offered by the manifest"), 1u);

  auto events = downloading();
  // The same version again while downloading leaves the state and the log untouched.
  check_with(offer("0.3.7"));
  EXPECT_TRUE(app_->launcher_update().state().downloading()) << "the same offer keeps its download";
  EXPECT_EQ(log_count("launcher v0.3.7 offered by the manifest"), 1u);

  // A different version drops the download and makes a fresh Offered slot.
  check_with(offer("0.4.0"));
  EXPECT_TRUE(
      std::holds_alternative<LauncherUpdateState::Offered>(app_->launcher_update().state().value));
  EXPECT_EQ(log_count("launcher v0.4.0 offered by the manifest"), 1u);

  // A manifest without a launcher block clears the slot to None.
  check_with(std::nullopt);
  EXPECT_TRUE(
      std::holds_alternative<LauncherUpdateState::None>(app_->launcher_update().state().value));
}

TEST_F(SideSlotsTest, TheRunningVersionOrAnOlderOneIsNotOffered) {
  // Each version, including both spellings of 0.3.6 and the shorter "0.3", must leave the slot
  // None and log nothing.
  for (const char* version : {"0.3.6", "v0.3.6", "0.3.5", "0.2.99", "0.3"}) {
    SCOPED_TRACE(version);
    check_with(offer(version));
    EXPECT_TRUE(
        std::holds_alternative<LauncherUpdateState::None>(app_->launcher_update().state().value));
  }
  EXPECT_EQ(log_count("launcher v"), 0u);
}

TEST_F(SideSlotsTest, TheUpdateDownloadsEventsAreDrainedEachFrame) {
  check_with(offer("0.3.7"));
  auto events = downloading();
  // Started reports 200 bytes already done, which the next frame copies into bytes_done.
  events.send({DownloadEvent::Started{"ZenthorLauncher.exe", 1234, 200}});
  frame();
  EXPECT_EQ(
      std::get<LauncherUpdateState::Downloading>(app_->launcher_update().state().value).bytes_done,
      200u);
  // While a download runs, frames come every 100 ms, against the 1000 ms the poller test sees with
  // no download.
  EXPECT_EQ(app_->frame_delay(), std::chrono::milliseconds(100));
  events.send({DownloadEvent::Progress{"ZenthorLauncher.exe", 900}});
  frame();
  EXPECT_EQ(
      std::get<LauncherUpdateState::Downloading>(app_->launcher_update().state().value).bytes_done,
      900u);
  // Both events are drained in one frame; Ready then holds the target path and a log line names
  // it.
  events.send({DownloadEvent::FileDone{"ZenthorLauncher.exe", std::string(64, 'a')}});
  events.send({DownloadEvent::Finished{1, 0, false}});
  frame();
  const auto* ready =
      std::get_if<LauncherUpdateState::Ready>(&app_->launcher_update().state().value);
  ASSERT_NE(ready, nullptr);
  const auto target = profile_.root() / "launcher-update" / "ZenthorLauncher.exe";
  EXPECT_EQ(ready->path, target);
  EXPECT_TRUE(logged("launcher update ready at " + target.string()));

  // A second run on a fresh channel exercises failure.
  auto failing = downloading();
  failing.send({DownloadEvent::FileFailed{"ZenthorLauncher.exe", "mirror x: boom"}});
  frame();
  // Until the run is over it may still hold the update folder, so a retry must wait for it.
  EXPECT_TRUE(app_->launcher_update().state().downloading());
  // The failed slot's message is the one the FileFailed event carried.
  failing.send({DownloadEvent::Finished{0, 1, false}});
  frame();
  const auto* failed =
      std::get_if<LauncherUpdateState::Failed>(&app_->launcher_update().state().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "mirror x: boom");
  EXPECT_TRUE(logged("launcher update failed: mirror x: boom"));
}

TEST_F(SideSlotsTest, AChangedServerAddressAsksAgain) {
  UdpStatusPeer first(answering("First"));
  // Default options leave this peer silent, so the slot stays Asking after the switch.
  UdpStatusPeer silent(UdpStatusPeer::Options{});
  manifest_.server = first.address();
  check_with(std::nullopt);
  EXPECT_EQ(state().server_status.address, first.address());
  ASSERT_TRUE(
      run_until([&] { return std::holds_alternative<ServerStatus>(state().server_status.value); }));

  check_with(std::nullopt);  // the same address: the poller goes on, the slot keeps its result
  EXPECT_TRUE(std::holds_alternative<ServerStatus>(state().server_status.value));

  // Padded on purpose; the recheck polls the trimmed address, so the slot's address equals
  // silent.address().
  state().buffers.server_override = " " + silent.address() + " ";
  app_->save_and_recheck();
  ASSERT_TRUE(settle());
  EXPECT_EQ(state().server_status.address, silent.address());
  EXPECT_TRUE(std::holds_alternative<ServerStatusSlot::Asking>(state().server_status.value))
      << "asking until the new poller's first result";
  // Waits up to 60 seconds for the silent peer to get at least one request.
  EXPECT_TRUE(silent.wait_for_requests(1, std::chrono::seconds(60)))
      << "the new poller asks the new address";
}

}  // namespace
}  // namespace zenthor::test
