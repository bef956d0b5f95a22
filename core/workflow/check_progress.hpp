#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/sync/hash_progress.hpp"

namespace zenthor {

// What a running check says about its hashing: files and bytes read out of those that need
// reading (the hash cache vouches for the rest).
using CheckProgress = HashProgress;
using CheckProgressFn = std::function<void(const CheckProgress&)>;

// Lets through a check's first report, then at most one every `interval`, and always the last
// one, so the listener is neither flooded nor left with a stale count.
class ProgressPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::milliseconds(100);

  bool due(const CheckProgress& progress, Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_;
};

// "{done} of {n} files · {bytes} of {total}", sizes as format_size gives them.
std::string check_progress_text(const CheckProgress& progress);

}  // namespace zenthor
