#pragma once

// For state that no channel announces (a file appearing, a process's record): looks again every
// few milliseconds until `condition` holds. A job's messages are waited on through
// channel_wait.hpp instead.

#include <chrono>
#include <functional>
#include <thread>

namespace zenthor::test {

// False when a deadline generous for a loaded machine (and Wine) passed first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace zenthor::test
