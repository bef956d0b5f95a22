// One status query against stand-in servers on loopback addresses, and against a real game
// server (OpenArena, a Quake 3 engine server that answers the same queries) when installed.

#include "core/status/query_server.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/openarena_server.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"
#include "tests/support/udp_status_peer.hpp"

namespace zenthor {
namespace {

using namespace std::chrono_literals;
using test::UdpStatusPeer;
using From = UdpStatusPeer::From;

// Both replies carry colour codes and two player lines, so the expected results show them
// stripped: "^1Red ^7Server" becomes "Red Server", and the quoted "^3Bob" becomes Bob.
const std::string kStatusReply = UdpStatusPeer::reply(
    "statusResponse",
    "\\sv_hostname\\^1Red ^7Server\\mapname\\mp_crash\\g_gametype\\dm\\sv_maxclients\\24",
    {"0 50 \"^3Bob\"", "3 20 \"Eve\""});
// Every value here differs from kStatusReply (5 clients, 18 slots, map mp_info), so a test can
// tell which of the two replies produced the result.
const std::string kInfoReply =
    UdpStatusPeer::reply("infoResponse", "\\clients\\5\\sv_maxclients\\18\\mapname\\mp_info");

// Long enough for a loaded machine to answer; silence tests use a short one.
constexpr auto kTimeout = 5s;

// A nullopt reply leaves the peer silent for that request, as the silent-server test shows with
// nullopt for both.
UdpStatusPeer::Options answering(std::optional<UdpStatusPeer::Reply> status,
                                 std::optional<UdpStatusPeer::Reply> info) {
  UdpStatusPeer::Options options;
  options.status = std::move(status);
  options.info = std::move(info);
  return options;
}

// When getstatus is answered and reads, the info request is never sent, as the request list at the
// end checks.
TEST(QueryServer, AStatusAnswerIsTheResult) {
  UdpStatusPeer peer(
      answering(UdpStatusPeer::Reply{kStatusReply}, UdpStatusPeer::Reply{kInfoReply}));
  const auto status = query_server(peer.address(), kTimeout);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->hostname, "Red Server");
  EXPECT_EQ(status->map, "mp_crash");
  EXPECT_EQ(status->gametype, "dm");
  EXPECT_EQ(status->players, (std::vector<std::string>{"Bob", "Eve"}));
  EXPECT_EQ(status->player_count, 2u);
  EXPECT_EQ(status->max_players, 24u);
  EXPECT_LT(status->ping, 5000u);
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"getstatus"}));
}

// The peer ignores getstatus, so the first wait must run out before "getinfo xxx" goes out. The
// info reply names no players, so the list stays empty while the count comes from its clients key.
TEST(QueryServer, AServerAnsweringOnlyInfoStillWorks) {
  UdpStatusPeer peer(answering(std::nullopt, UdpStatusPeer::Reply{kInfoReply}));
  // A short time-out here only shortens the wait that has to expire before the fallback.
  const auto status = query_server(peer.address(), 300ms);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->player_count, 5u);
  EXPECT_EQ(status->max_players, 18u);
  EXPECT_TRUE(status->players.empty());
  EXPECT_EQ(status->map, "mp_info");
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"getstatus", "getinfo xxx"}));
}

// A reply from the peer's address but from a different port is accepted as the server's answer.
TEST(QueryServer, AnAnswerFromAnotherPortOfTheServerCounts) {
  UdpStatusPeer peer(answering(UdpStatusPeer::Reply{kStatusReply, From::OtherPort}, std::nullopt));
  const auto status = query_server(peer.address(), kTimeout);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->hostname, "Red Server");
}

TEST(QueryServer, AnswersFromAnotherAddressAreRefused) {
  ZENTHOR_LINUX_ONLY(
      "under Wine a UDP socket bound to 127.0.0.2 still sends from 127.0.0.1, so the stand-in "
      "cannot answer from another address");
  // Both replies come from another address and are ignored, so the result is the same as from a
  // silent server, after both requests.
  UdpStatusPeer peer(answering(UdpStatusPeer::Reply{kStatusReply, From::OtherAddress},
                               UdpStatusPeer::Reply{kInfoReply, From::OtherAddress}));
  const auto status = query_server(peer.address(), kTimeout);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().to_string(), "no reply from " + peer.address());
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"getstatus", "getinfo xxx"}));
}

TEST(QueryServer, ARefusedStatusAnswerFallsBackToInfo) {
  ZENTHOR_LINUX_ONLY(
      "under Wine a UDP socket bound to 127.0.0.2 still sends from 127.0.0.1, so the stand-in "
      "cannot answer from another address");
  // An ignored status reply counts as none, so the info request is still asked and its reply is
  // used.
  UdpStatusPeer peer(answering(UdpStatusPeer::Reply{kStatusReply, From::OtherAddress},
                               UdpStatusPeer::Reply{kInfoReply}));
  const auto status = query_server(peer.address(), kTimeout);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->player_count, 5u);
}

// These are three unreadable forms: a wrong header, a reply without the prefix bytes, and a
// datagram of only three bytes, which is shorter than the four-byte prefix the requests carry.
TEST(QueryServer, RepliesThatDoNotReadCountAsNoReply) {
  const std::string bad_header = UdpStatusPeer::reply("print", "\\mapname\\mp_crash");
  const std::string no_prefix = "statusResponse\n\\mapname\\mp_crash\n";
  const std::string short_datagram = "\xFF\xFF\xFF";
  {
    // A status reply with a wrong header does not end the query; the info reply still supplies the
    // count of 5.
    UdpStatusPeer peer(
        answering(UdpStatusPeer::Reply{bad_header}, UdpStatusPeer::Reply{kInfoReply}));
    const auto status = query_server(peer.address(), kTimeout);
    ASSERT_TRUE(status.has_value()) << "a bad status answer falls back to info";
    EXPECT_EQ(status->player_count, 5u);
  }
  // With both replies unreadable, the caller sees only the generic "no reply" error, never a parse
  // error.
  for (const std::string& bad : {bad_header, no_prefix, short_datagram}) {
    UdpStatusPeer peer(answering(UdpStatusPeer::Reply{bad}, UdpStatusPeer::Reply{bad}));
    const auto status = query_server(peer.address(), kTimeout);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().to_string(), "no reply from " + peer.address())
        << "parse errors are not reported on their own";
  }
}

// Neither request is answered, so the least possible duration is 2 × 150 ms = 300 ms before the
// error.
TEST(QueryServer, ASilentServerGivesNoReplyAfterBothWaits) {
  UdpStatusPeer peer(answering(std::nullopt, std::nullopt));
  const auto started = std::chrono::steady_clock::now();
  const auto status = query_server(peer.address(), 150ms);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().to_string(), "no reply from " + peer.address());
  EXPECT_GE(took, 300ms) << "each of the two requests waits the whole time-out";
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"getstatus", "getinfo xxx"}));
}

TEST(QueryServer, AnIpv6ServerIsAskedOverIpv6) {
  // The optional lets the peer be built inside the try block and used after it; a failure to bind
  // ::1 becomes a skip, not a failure.
  std::optional<UdpStatusPeer> peer;
  UdpStatusPeer::Options options = answering(UdpStatusPeer::Reply{kStatusReply}, std::nullopt);
  options.listen_ip = "::1";
  try {
    peer.emplace(options);
  } catch (const std::exception& error) {
    GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
  }
  const auto status = query_server(peer->address(), kTimeout);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->map, "mp_crash");
}

// Names under the reserved .invalid top-level domain never resolve. The error holds one context,
// "resolve <address>", plus a non-empty cause, and to_string joins them as "context: cause".
TEST(QueryServer, AnUnresolvableNameFailsWithTheResolveContext) {
  const std::string address = "zenthor-status-test.invalid:28960";
  const auto status = query_server(address, kTimeout);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().contexts(), (std::vector<std::string>{"resolve " + address}));
  EXPECT_FALSE(status.error().cause().empty());
  EXPECT_TRUE(status.error().to_string().starts_with("resolve " + address + ": "));
}

TEST(QueryServer, TextThatIsNotHostAndPortFailsToResolve) {
  // The inputs are a missing port, a non-numeric port, 65536 (one past the largest 16-bit port,
  // 65535) and an empty host. Each fails at the resolve step with its own message.
  for (const auto& [address, message] : std::vector<std::pair<std::string, std::string>>{
           {"127.0.0.1", "resolve 127.0.0.1: invalid socket address"},
           {"127.0.0.1:port", "resolve 127.0.0.1:port: invalid port value"},
           {"127.0.0.1:65536", "resolve 127.0.0.1:65536: invalid port value"},
           {":28960", "resolve :28960: invalid socket address"}}) {
    const auto status = query_server(address, kTimeout);
    ASSERT_FALSE(status.has_value()) << address;
    EXPECT_EQ(status.error().to_string(), message);
  }
}

TEST(QueryServer, AStopRequestEndsTheWaitingEarly) {
  UdpStatusPeer peer(answering(std::nullopt, std::nullopt));
  std::stop_source stop;
  // The stopper waits until the peer has seen getstatus before stopping, so the stop lands during
  // the first wait. The jthread is joined when the test ends.
  std::jthread stopper([&] {
    EXPECT_TRUE(peer.wait_for_requests(1, 60s));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  // The 10-minute time-out cannot be what ends the call: it must return "status query stopped"
  // within the 5-minute bound. Only getstatus is sent, so a stop also prevents the info fallback.
  const auto status = query_server(peer.address(), 10min, stop.get_token());
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().to_string(), "status query stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5min);
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"getstatus"}));
}

TEST(QueryServer, ARealGameServerIsRead) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "the real server is openarena-server, a Linux program that a test under Wine can neither "
      "stop nor wait for");
#else
  const auto program = test::OpenArenaServer::program();
  if (!program) GTEST_SKIP() << "openarena-server is not installed";
  // These arguments give a coloured hostname, 12 slots and map oa_dm1, which the expectations
  // below compare after parsing.
  test::OpenArenaServer server(*program, {"+set", "sv_hostname", "^1Zenthor ^7Test", "+set",
                                          "sv_maxclients", "12", "+map", "oa_dm1"});

  // It answers shortly after start and limits how often one address may ask: ask gently.
  const std::string address = server.address();
  // Starting from a failure means that if every try fails, the assertion prints the last error.
  Result<ServerStatus> status = fail("not asked");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // The loop retries once a second for up to 60 s. It stops on the first reply, or when the server
  // process has ended, since no later try could succeed.
  while (std::chrono::steady_clock::now() < deadline) {
    status = query_server(address, kStatusQueryTimeout);
    if (status || !server.running()) break;
    std::this_thread::sleep_for(1s);  // the server's own pace: about one answer a second
  }
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->hostname, "Zenthor Test");
  EXPECT_EQ(status->map, "oa_dm1");
  // The game type is kept as the text the server sends, not turned into a name.
  EXPECT_EQ(status->gametype, "0");
  EXPECT_EQ(status->max_players, 12u);
  EXPECT_EQ(status->player_count, 0u);
  EXPECT_TRUE(status->players.empty());
  EXPECT_LT(status->ping, 1500u);
#endif
}

}  // namespace
}  // namespace zenthor
