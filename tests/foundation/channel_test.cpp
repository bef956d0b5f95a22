/*
 * Exercises the channel made by make_channel: a Sender that can be copied and moved, and a single
 * Receiver. try_recv returns at once, with an empty optional when nothing is queued.
 * disconnected() becomes true only when every sender is gone and the queue is empty. send returns
 * false once the receiver has been dropped. The wake callback set through set_on_send runs on each
 * send and again when the last sender goes. The threaded tests check that nothing is lost and that
 * each producer's messages keep their order under concurrent use.
 */
#include "core/foundation/channel.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

TEST(Channel, DeliversInOrderAndNeverWaits) {
  auto [sender, receiver] = make_channel<std::string>();
  EXPECT_FALSE(receiver.try_recv().has_value()) << "an empty channel answers at once";
  EXPECT_TRUE(sender.send("a"));
  EXPECT_TRUE(sender.send("b"));
  EXPECT_EQ(receiver.try_recv(), "a");
  EXPECT_EQ(receiver.try_recv(), "b");
  EXPECT_FALSE(receiver.try_recv().has_value());
  EXPECT_FALSE(receiver.disconnected());
}

TEST(Channel, MoveOnlyMessages) {
  auto [sender, receiver] = make_channel<std::unique_ptr<int>>();
  EXPECT_TRUE(sender.send(std::make_unique<int>(7)));
  auto got = receiver.try_recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(**got, 7);
}

TEST(Channel, DisconnectedOnlyAfterEverySenderIsGoneAndTheQueueIsDrained) {
  auto [sender, receiver] = make_channel<int>();
  {
    // The copy and the moved-to sender share one channel. After the move, sender is empty, so
    // leaving the block drops every sender.
    Sender<int> copy = sender;
    EXPECT_TRUE(copy.send(1));
    Sender<int> moved = std::move(sender);
    EXPECT_TRUE(moved.send(2));
  }
  // The senders are all gone, but queued messages keep the channel connected until they are
  // drained.
  EXPECT_FALSE(receiver.disconnected()) << "messages are still waiting";
  EXPECT_EQ(receiver.try_recv(), 1);
  EXPECT_EQ(receiver.try_recv(), 2);
  EXPECT_TRUE(receiver.disconnected());
}

TEST(Channel, SendFailsOnceTheReceiverIsDropped) {
  auto [sender, receiver] = make_channel<int>();
  // Moving the receiver into a unique_ptr lets the test drop it while the sender lives on.
  auto owned = std::make_unique<Receiver<int>>(std::move(receiver));
  EXPECT_TRUE(sender.send(1));
  owned.reset();
  EXPECT_FALSE(sender.send(2));
}

TEST(Channel, WakeCallbackRunsOnSendAndOnTheLastDisconnect) {
  auto [sender, receiver] = make_channel<int>();
  int wakes = 0;
  receiver.set_on_send([&wakes] { ++wakes; });
  sender.send(1);
  EXPECT_EQ(wakes, 1);
  { Sender<int> gone = std::move(sender); }
  EXPECT_EQ(wakes, 2);
}

TEST(Channel, ManyProducersOneConsumerLoseNothing) {
  constexpr int kProducers = 4;
  constexpr int kMessages = 2000;
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::atomic<int> wakes{0};
  receiver.set_on_send([&wakes] { wakes.fetch_add(1, std::memory_order_relaxed); });

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // Each producer captures its own copy of the sender. An ASSERT_TRUE failure in a thread only
    // returns from that lambda.
    producers.emplace_back([p, own = sender] {
      for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(own.send({p, i}));
    });
  }
  { Sender<std::pair<int, int>> last = std::move(sender); }  // only the producers' copies remain

  // The consumer polls like the GUI thread: drain, and stop once everyone has gone.
  std::vector<int> next(kProducers, 0);
  int received = 0;
  // The inner loop drains whatever is queued. The outer loop ends only on disconnect, which
  // already implies an empty queue.
  while (!receiver.disconnected()) {
    while (auto message = receiver.try_recv()) {
      auto [p, i] = *message;
      EXPECT_EQ(i, next[p]) << "messages of one producer keep their order";
      next[p] = i + 1;
      ++received;
    }
    std::this_thread::yield();
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(received, kProducers * kMessages);
  // There is at least one wake per message, and each producer's copy being dropped may add more.
  EXPECT_GE(wakes.load(), kProducers * kMessages);
}

TEST(Channel, ReceiverDroppedWhileProducersSend) {
  auto [sender, receiver] = make_channel<int>();
  std::atomic<bool> refused{false};
  std::thread producer([own = sender, &refused] {
    for (int i = 0; i < 1'000'000 && !refused.load(); ++i) {
      if (!own.send(i)) refused.store(true);
    }
  });
  while (!receiver.try_recv()) std::this_thread::yield();
  { Receiver<int> dropped = std::move(receiver); }
  producer.join();
  EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace zenthor
