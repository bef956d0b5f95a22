// The poller thread: what it sends, and that it ends when nobody listens or it is dropped.

#include "core/status/status_poller.hpp"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/channel_wait.hpp"
#include "tests/support/udp_status_peer.hpp"

namespace zenthor {
namespace {

using namespace std::chrono_literals;
using test::UdpStatusPeer;

// The receiving end of a poller's results, with a wait for the next one.
class Results {
 public:
  Results() {
    auto [sender, receiver] = make_channel<PollResult>();
    sender_.emplace(std::move(sender));
    receiver_.emplace(std::move(receiver));
  }

  Sender<PollResult> sender() {
    Sender<PollResult> sender = std::move(*sender_);
    sender_.reset();
    return sender;
  }

  // The next result, waiting for it at most `limit`.
  std::optional<PollResult> next(std::chrono::milliseconds limit = 60s) {
    return test::next_message(*receiver_, limit);
  }

  // Stops listening, as the application does when it polls another address.
  void drop() { receiver_.reset(); }
  Receiver<PollResult>& receiver() { return *receiver_; }

 private:
  std::optional<Sender<PollResult>> sender_;
  std::optional<Receiver<PollResult>> receiver_;
};

UdpStatusPeer::Options answering_status() {
  UdpStatusPeer::Options options;
  options.status = UdpStatusPeer::Reply{
      UdpStatusPeer::reply("statusResponse", "\\sv_hostname\\Polled\\mapname\\mp_crash")};
  return options;
}

TEST(StatusPoller, SendsAResultEachIntervalAndEndsWhenNobodyListens) {
  UdpStatusPeer peer(answering_status());
  Results results;
  StatusPoller poller(peer.address(), results.sender(), PollTiming{20ms, 5000ms});

  for (int i = 0; i < 3; ++i) {
    auto result = results.next();
    ASSERT_TRUE(result.has_value()) << "result " << i;
    ASSERT_TRUE(result->has_value()) << result->error();
    EXPECT_EQ((*result)->hostname, "Polled");
  }
  results.drop();
  EXPECT_TRUE(poller.wait_for_end(60s)) << "the next send finds nobody and the thread ends";
  const std::size_t asked = peer.requests().size();
  EXPECT_GE(asked, 3u);
}

TEST(StatusPoller, ErrorsAreSentAsTheirWholeChain) {
  Results results;
  StatusPoller poller("zenthor-status-test.invalid:28960", results.sender(),
                      PollTiming{10min, 5000ms});
  auto result = results.next();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_TRUE(result->error().starts_with("resolve zenthor-status-test.invalid:28960: "))
      << result->error();
  EXPECT_GT(result->error().size(),
            std::string("resolve zenthor-status-test.invalid:28960: ").size());
}

TEST(StatusPoller, ASilentServerIsReportedAsNoReply) {
  UdpStatusPeer peer(UdpStatusPeer::Options{});
  Results results;
  StatusPoller poller(peer.address(), results.sender(), PollTiming{10min, 100ms});
  auto result = results.next();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), "no reply from " + peer.address());
}

TEST(StatusPoller, DroppingItCutsThePauseShort) {
  UdpStatusPeer peer(answering_status());
  Results results;
  std::optional<StatusPoller> poller;
  poller.emplace(peer.address(), results.sender(), PollTiming{10min, 5000ms});
  ASSERT_TRUE(results.next().has_value()) << "the first query runs at once";

  const auto started = std::chrono::steady_clock::now();
  poller.reset();
  // The poller waits a moment for its thread and then lets it end on its own; on a loaded
  // machine that may come a little later, but long before the next query was due.
  EXPECT_FALSE(test::next_message(results.receiver(), 30s).has_value()) << "nothing more is sent";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5min) << "not a whole interval";
  EXPECT_TRUE(results.receiver().disconnected()) << "the thread and its sending end are gone";
  EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(StatusPoller, DroppingItStopsAWaitingQueryWithoutAResult) {
  UdpStatusPeer peer(UdpStatusPeer::Options{});
  Results results;
  std::optional<StatusPoller> poller;
  poller.emplace(peer.address(), results.sender(), PollTiming{10min, 10min});
  ASSERT_TRUE(peer.wait_for_requests(1, 60s));

  const auto started = std::chrono::steady_clock::now();
  poller.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5min) << "not a whole time-out";
  EXPECT_TRUE(results.receiver().disconnected());
  EXPECT_FALSE(results.receiver().try_recv().has_value()) << "a stopped query sends nothing";
}

}  // namespace
}  // namespace zenthor
