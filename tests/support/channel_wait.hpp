#pragma once

// Waiting on a job's channel the way a test should: woken by each send and by the last sender
// leaving (Receiver::set_on_send), never polling with sleeps. The deadline is generous and only
// turns a hang into a failure; a passing test never comes near it.
//
// A wait takes over the receiver's on_send while it runs and leaves none behind.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/foundation/channel.hpp"

namespace zenthor::test {

// Long enough for a loaded machine, sanitizers and Wine.
inline constexpr std::chrono::milliseconds kEventDeadline = std::chrono::seconds(60);

namespace channel_wait_detail {

// Counts wakes, so a wait can tell whether one came after it last looked. Shared with the
// senders' threads, which may still hold the callback after the wait has ended.
struct Wakes {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;

  void notify() {
    {
      std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_all();
  }
  std::uint64_t seen() {
    std::lock_guard lock(mutex);
    return count;
  }
  // False when the deadline passed without a wake after `seen`.
  bool wait_past(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, deadline, [&] { return count != seen; });
  }
};

enum class Ended { Taken, Disconnected, TimedOut };

// Hands each message to `take` until it returns true, every sender has gone, or the deadline.
template <typename T, typename Take>
Ended receive_until(Receiver<T>& receiver, Take take, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto wakes = std::make_shared<Wakes>();
  receiver.set_on_send([wakes] { wakes->notify(); });
  struct Unhook {
    Receiver<T>& receiver;
    ~Unhook() { receiver.set_on_send({}); }
  } unhook{receiver};
  for (;;) {
    // Read before looking, so a send between the look and the wait still wakes it.
    const std::uint64_t seen = wakes->seen();
    while (auto message = receiver.try_recv()) {
      if (take(std::move(*message))) return Ended::Taken;
    }
    if (receiver.disconnected()) return Ended::Disconnected;
    if (!wakes->wait_past(seen, deadline)) return Ended::TimedOut;
  }
}

}  // namespace channel_wait_detail

// The first message `wanted` accepts; the ones before it are appended to `passed` when given.
// Nothing when every sender has gone first or the deadline passed.
template <typename T, typename Wanted>
std::optional<T> wait_for_message(Receiver<T>& receiver, Wanted wanted,
                                  std::type_identity_t<std::vector<T>>* passed = nullptr,
                                  std::chrono::milliseconds limit = kEventDeadline) {
  std::optional<T> found;
  channel_wait_detail::receive_until(
      receiver,
      [&](T message) {
        if (wanted(static_cast<const T&>(message))) {
          found.emplace(std::move(message));
          return true;
        }
        if (passed) passed->push_back(std::move(message));
        return false;
      },
      limit);
  return found;
}

// The next message, or nothing when every sender has gone first or the deadline passed.
template <typename T>
std::optional<T> next_message(Receiver<T>& receiver,
                              std::chrono::milliseconds limit = kEventDeadline) {
  return wait_for_message(
      receiver, [](const T&) { return true; }, nullptr, limit);
}

// Appends every message to `received` until each sender has gone, so nothing of the job
// outlives the wait; false when the deadline passed first.
template <typename T>
bool receive_until_disconnected(Receiver<T>& receiver, std::vector<T>& received,
                                std::chrono::milliseconds limit = kEventDeadline) {
  const auto ended = channel_wait_detail::receive_until(
      receiver,
      [&](T message) {
        received.push_back(std::move(message));
        return false;
      },
      limit);
  return ended == channel_wait_detail::Ended::Disconnected;
}

// The same, for a caller that does not need the messages.
template <typename T>
bool wait_until_disconnected(Receiver<T>& receiver,
                             std::chrono::milliseconds limit = kEventDeadline) {
  const auto ended = channel_wait_detail::receive_until(
      receiver, [](T) { return false; }, limit);
  return ended == channel_wait_detail::Ended::Disconnected;
}

}  // namespace zenthor::test
