#pragma once

#include <cstdint>
#include <functional>

namespace zenthor {

// How far a scan is with the files it actually has to read: those whose size and time miss the
// hash cache. Files the cache vouches for are in neither count.
struct HashProgress {
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;

  bool finished() const { return files_done == files_total; }
  friend bool operator==(const HashProgress&, const HashProgress&) = default;
};

// Hears a scan's progress on the scanning thread: once before the first file is read, as pieces
// are read, and once when the last file is done. Never called when nothing needs reading.
using HashProgressFn = std::function<void(const HashProgress&)>;

}  // namespace zenthor
