#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zenthor {

// Wakes a thread that follows a job when the job sends an event (set as the channel's on_send),
// so that it sleeps between events instead of polling.
struct Wakeup {
  std::mutex mutex;
  std::condition_variable signal;
  bool pending = false;

  void notify() {
    {
      std::lock_guard lock(mutex);
      pending = true;
    }
    signal.notify_one();
  }
  // Returns once notified, or after `at_most`.
  void wait(std::chrono::milliseconds at_most) {
    std::unique_lock lock(mutex);
    signal.wait_for(lock, at_most, [this] { return pending; });
    pending = false;
  }
};

}  // namespace zenthor
