#pragma once

// How many bytes a worker asks for in one request while it fetches a range. Many mirrors cap the
// speed of each request rather than of each connection, and let the start of a request go faster
// (nginx's `limit_rate` does both); a range asked for in small pieces, one request after another
// on the kept-alive connection, keeps that pace. Each request costs a round trip, though: from a
// distant mirror a piece is made long enough that the wait for its first byte stays a small part
// of it (at the rate the last piece came, kPieceWaits times as long as that wait). A mirror that
// answers within kNearbyWait is close enough that the smallest piece costs little.

#include <chrono>
#include <cstdint>

namespace zenthor {

inline constexpr std::uint64_t kMinPieceBytes = 1 << 20;
inline constexpr std::uint64_t kMaxPieceBytes = 64 << 20;
inline constexpr std::uint64_t kPieceWaits = 16;
inline constexpr std::chrono::milliseconds kNearbyWait{2};

class PieceSize {
 public:
  // The size of the next piece: kMinPieceBytes until a piece has been measured.
  std::uint64_t next() const { return next_; }

  // A piece of `bytes` came: `wait` from the request to the answer's headers, `body` from there
  // to its last byte.
  void measured(std::uint64_t bytes, std::chrono::nanoseconds wait, std::chrono::nanoseconds body);

 private:
  std::uint64_t next_ = kMinPieceBytes;
};

}  // namespace zenthor
