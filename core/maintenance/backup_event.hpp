#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zenthor {

// What the backup job tells the GUI thread over its own channel. A job ends with exactly one
// Finished or Failed.
struct BackupEvent {
  struct Scanned {
    std::uint64_t files_found = 0;
    std::uint64_t total_bytes = 0;
  };
  struct Progress {
    std::string current_file;  // relative to the game folder
    std::uint64_t bytes_done = 0;
    std::uint64_t files_done = 0;
  };
  struct Finished {
    std::uint64_t files_copied = 0;
    std::uint64_t files_unchanged = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t files_skipped = 0;  // named in the log by the scan
  };
  struct Failed {
    std::string message;  // the error with its cause chain
  };

  std::variant<Scanned, Progress, Finished, Failed> value;
};

}  // namespace zenthor
