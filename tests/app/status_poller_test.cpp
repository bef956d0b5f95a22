// The status poller as the application runs it: started after a check for the polled address,
// its results drained into the status slot each frame.

#include <gtest/gtest.h>

#include "tests/app/app_fixture.hpp"
#include "tests/support/udp_status_peer.hpp"

namespace zenthor::test {
namespace {

using namespace std::chrono_literals;

// Fixture: each test runs one check with a local UDP peer as the manifest's server, then watches
// the status slot.
class AppStatusPoller : public AppFixture {
 protected:
  void SetUp() override { add_file("mods/zenthor/mod.ff", std::string(100, 'm')); }

  // Settings are saved before start(); the poller runs only once the check reaches Ready.
  void check_against(const UdpStatusPeer& server) {
    manifest_.server = server.address();
    publish();
    save_settings();
    start();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(state().phase.is<AppPhase::Ready>()) << failure();
  }

  // Runs frames until the slot holds Value; returns false if run_until gives up.
  template <typename Value>
  bool slot_becomes() {
    return run_until([&] { return std::holds_alternative<Value>(state().server_status.value); });
  }

  // The same datagram answers both the status and the info query, so whichever one is sent gets
  // it.
  static UdpStatusPeer::Options answering(const std::string& datagram) {
    UdpStatusPeer::Options options;
    options.status = UdpStatusPeer::Reply{datagram};
    options.info = UdpStatusPeer::Reply{datagram};
    return options;
  }
};

TEST_F(AppStatusPoller, TheServersAnswerReplacesAsking) {
  // The hostname and player name carry caret colour codes that the slot shows stripped; the player
  // line reads score, ping, then the quoted name.
  UdpStatusPeer server(answering(UdpStatusPeer::reply(
      "statusResponse", "\\sv_hostname\\^2Zenthor\\mapname\\mp_crash\\sv_maxclients\\24",
      {"0 50 \"^3Bob\""})));
  check_against(server);
  EXPECT_EQ(state().server_status.address, server.address());

  ASSERT_TRUE(slot_becomes<ServerStatus>());
  const auto& online = std::get<ServerStatus>(state().server_status.value);
  EXPECT_EQ(online.hostname, "Zenthor");
  EXPECT_EQ(online.map, "mp_crash");
  EXPECT_EQ(online.players, std::vector<std::string>{"Bob"});
  // The maximum comes from sv_maxclients.
  EXPECT_EQ(online.max_players, 24u);
  // Only the getstatus query was sent.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"getstatus"});
  EXPECT_EQ(app_->frame_delay(), 1000ms) << "a running poller does not keep frames coming";
}

TEST_F(AppStatusPoller, AFailedQueryShowsNotRespondingWithItsError) {
  // A reply of the wrong kind counts as no reply, and the error names the polled address.
  UdpStatusPeer server(answering(UdpStatusPeer::reply("print", "you are banned")));
  check_against(server);
  ASSERT_TRUE(slot_becomes<ServerStatusSlot::NotResponding>());
  EXPECT_EQ(std::get<ServerStatusSlot::NotResponding>(state().server_status.value).error,
            "no reply from " + server.address());
}

TEST_F(AppStatusPoller, ANewAddressStopsTheOldPollerAndShowsOnlyTheNewAnswers) {
  // Info replies carry the name under hostname, which still fills the slot's hostname.
  UdpStatusPeer old_server(answering(UdpStatusPeer::reply("infoResponse", "\\hostname\\Old")));
  UdpStatusPeer new_server(answering(UdpStatusPeer::reply("infoResponse", "\\hostname\\New")));
  check_against(old_server);
  ASSERT_TRUE(slot_becomes<ServerStatus>());
  EXPECT_EQ(std::get<ServerStatus>(state().server_status.value).hostname, "Old");

  state().buffers.server_override = new_server.address();
  app_->save_and_recheck();
  ASSERT_TRUE(settle());
  EXPECT_EQ(state().server_status.address, new_server.address());
  // The old count is taken after settle; once New appears, an unchanged count shows the old poller
  // sent nothing more.
  const std::size_t asked_old = old_server.requests().size();
  ASSERT_TRUE(run_until([&] {
    const auto* online = std::get_if<ServerStatus>(&state().server_status.value);
    return online && online->hostname == "New";
  }));
  EXPECT_EQ(old_server.requests().size(), asked_old) << "the old poller stopped";
}

}  // namespace
}  // namespace zenthor::test
