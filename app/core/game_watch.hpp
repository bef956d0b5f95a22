#pragma once

#include <chrono>
#include <optional>

#include "core/platform/process.hpp"

namespace zenthor {

// The game the launcher started and what the window does about it. One game is held at a time.
struct GameWatch {
  using time_point = std::chrono::steady_clock::time_point;

  platform::ChildProcess process;  // not held when no game runs
  std::optional<time_point> hide_deadline;
  std::optional<time_point> close_deadline;
  bool hidden_for_game = false;  // the window was hidden because the game runs
  bool show_request = false;     // the game ended while the window was hidden

  bool game_running() const { return process.held(); }
};

}  // namespace zenthor
