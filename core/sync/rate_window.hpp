#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace zenthor {

// The last few seconds of a transfer's byte counts, for its speed and the time left.
class RateWindow {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  struct Sample {
    time_point at;
    std::uint64_t bytes = 0;
  };

  // Appends (now, bytes), then drops the oldest samples while at least 3 are kept and the
  // oldest is more than 3 seconds old.
  void add(time_point now, std::uint64_t bytes);

  // Bytes per second between the oldest and the newest sample; 0 with no samples or when they
  // lie less than 0.2 s apart.
  double speed() const;
  // Seconds until `total` is reached from `done` at the current speed; nothing while the speed
  // is 1 byte per second or less.
  std::optional<double> seconds_left(std::uint64_t total, std::uint64_t done) const;

  const std::deque<Sample>& samples() const { return samples_; }

 private:
  std::deque<Sample> samples_;
};

}  // namespace zenthor
