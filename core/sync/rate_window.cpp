/*
 * Speed comes from the running byte totals of the oldest and newest samples still in the window.
 */
#include "core/sync/rate_window.hpp"

namespace zenthor {

namespace {

constexpr auto kWindow = std::chrono::seconds(3);
constexpr double kShortestSpan = 0.2;

}  // namespace

void RateWindow::add(time_point now, std::uint64_t bytes) {
  samples_.push_back({now, bytes});
  while (samples_.size() >= 3 && now - samples_.front().at > kWindow) samples_.pop_front();
}

double RateWindow::speed() const {
  if (samples_.empty()) return 0.0;
  const auto& oldest = samples_.front();
  const auto& newest = samples_.back();
  // For example, (0 s, 1000) and (2 s, 5000) give 4000 bytes over 2 s, which is 2000 bytes per
  // second.
  const double elapsed = std::chrono::duration<double>(newest.at - oldest.at).count();
  if (elapsed < kShortestSpan) return 0.0;
  // A total that went down gives 0 rather than wrapping.
  const std::uint64_t gained = newest.bytes > oldest.bytes ? newest.bytes - oldest.bytes : 0;
  return static_cast<double>(gained) / elapsed;
}

std::optional<double> RateWindow::seconds_left(std::uint64_t total, std::uint64_t done) const {
  const double rate = speed();
  if (rate <= 1.0) return std::nullopt;
  const std::uint64_t left = total > done ? total - done : 0;
  return static_cast<double>(left) / rate;
}

}  // namespace zenthor
