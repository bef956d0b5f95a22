#pragma once

#include <chrono>

namespace zenthor {

// The application's sense of time (deadlines, frame pacing, transfer rates). The launcher uses
// the steady clock; tests use ManualClock and move time forward themselves.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual time_point now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
};

// A clock that stands still until told to move.
class ManualClock final : public Clock {
 public:
  time_point now() const override { return now_; }
  void advance(duration step) { now_ += step; }

 private:
  time_point now_{std::chrono::hours(1)};
};

}  // namespace zenthor
