#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <span>

namespace zenthor {

// Mouse button presses and releases as the window system reported them, handed to the toolkit
// one transition per frame. The toolkit reads only each frame's button state, so a press and a
// release reported together (a touchpad tap, a synthetic click) would otherwise meet in one frame
// and the click would be lost or late.
class ButtonFeed {
 public:
  static constexpr std::size_t kButtons = 5;

  // A press (`down`) or release of `button`; buttons past kButtons are ignored.
  void record(int button, bool down);

  // Applies at most one waiting transition and writes every button's state into `down`.
  // Returns whether more transitions wait (the next frame should come at once).
  bool feed(std::span<bool, kButtons> down);

 private:
  struct Transition {
    std::size_t button;
    bool down;
  };
  std::deque<Transition> waiting_;
  std::array<bool, kButtons> state_{};
};

}  // namespace zenthor
