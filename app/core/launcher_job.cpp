#include "app/core/launcher_job.hpp"

#include <algorithm>

namespace zenthor {

namespace {

// How often an end nothing announces (a program closing) is asked for.
constexpr std::chrono::milliseconds kAskAgainAfter{50};

}  // namespace

bool JobWake::poll_until(std::chrono::milliseconds at_most, const std::function<void()>& poll,
                         const std::function<bool()>& ended) const {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + at_most;
  for (;;) {
    poll();
    if (ended()) return true;
    const auto now = steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    wakeup_->wait(std::min(left, kAskAgainAfter));
  }
}

}  // namespace zenthor
