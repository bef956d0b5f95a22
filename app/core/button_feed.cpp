#include "app/core/button_feed.hpp"

namespace zenthor {

void ButtonFeed::record(int button, bool down) {
  if (button < 0 || static_cast<std::size_t>(button) >= kButtons) return;
  waiting_.push_back({static_cast<std::size_t>(button), down});
}

bool ButtonFeed::feed(std::span<bool, kButtons> down) {
  // A repeated state (a release whose press was never seen) is no transition: skip it so that
  // each frame still changes something while transitions wait.
  while (!waiting_.empty()) {
    const Transition next = waiting_.front();
    waiting_.pop_front();
    if (state_[next.button] != next.down) {
      state_[next.button] = next.down;
      break;
    }
  }
  for (std::size_t i = 0; i < kButtons; ++i) down[i] = state_[i];
  return !waiting_.empty();
}

}  // namespace zenthor
