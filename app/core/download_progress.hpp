#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/rate_window.hpp"
#include "core/workflow/download_tally.hpp"

namespace zenthor {

// A file being transferred: bytes so far (resumed part included) of its total.
struct InFlightFile {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  friend bool operator==(const InFlightFile&, const InFlightFile&) = default;
};

// Everything the GUI knows about a running download run.
struct DownloadProgress {
  Manifest manifest;  // kept to start the game afterwards
  CancelFlag cancel;
  std::uint64_t total_bytes = 0;
  std::uint64_t file_count = 0;
  std::uint64_t files_done = 0;
  std::uint64_t completed_bytes = 0;              // totals of the files done
  std::map<std::string, InFlightFile> in_flight;  // by path, in byte order
  std::vector<FailedFile> failures;               // in arrival order
  RateWindow rate;
  bool play_after = false;

  // Completed bytes plus what the files in flight have so far.
  std::uint64_t done_bytes() const;
};

}  // namespace zenthor
