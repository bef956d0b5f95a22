#include "core/sync/range_piece.hpp"

#include <algorithm>

namespace zenthor {

void PieceSize::measured(std::uint64_t bytes, std::chrono::nanoseconds wait,
                         std::chrono::nanoseconds body) {
  if (bytes == 0) return;
  if (wait < kNearbyWait) {
    next_ = kMinPieceBytes;
    return;
  }
  // A body that came faster than the clock ticks: as fast as can be told.
  const double seconds = std::max(std::chrono::duration<double>(body).count(), 1e-6);
  const double rate = static_cast<double>(bytes) / seconds;
  const double wanted = rate * std::chrono::duration<double>(wait).count() * kPieceWaits;
  next_ = static_cast<std::uint64_t>(
      std::clamp(wanted, static_cast<double>(kMinPieceBytes), static_cast<double>(kMaxPieceBytes)));
}

}  // namespace zenthor
