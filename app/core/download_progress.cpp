/*
 * Sums finished files' totals with the partial byte counts of files still in flight.
 */
#include "app/core/download_progress.hpp"

namespace zenthor {

std::uint64_t DownloadProgress::done_bytes() const {
  std::uint64_t done = completed_bytes;
  for (const auto& [path, file] : in_flight) done += file.done;
  return done;
}

}  // namespace zenthor
