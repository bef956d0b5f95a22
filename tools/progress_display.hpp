#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "core/sync/rate_window.hpp"

namespace zenthor::cli {

// Shows a download run as it goes. On a terminal: one line redrawn in place with the bytes, the
// speed, the time left, the files done and the files in flight. Elsewhere (a log, a pipe): one
// plain line per finished or failed file and a short summary every few seconds.
class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressDisplay(bool live, std::uint64_t total_bytes, std::size_t file_count);

  void started(const std::string& path, std::uint64_t total, std::uint64_t resume_from);
  void progress(const std::string& path, std::uint64_t bytes);
  void done(const std::string& path);
  void failed(const std::string& path, const std::string& message);

  // Takes a speed sample and redraws when it is time to.
  void tick(Clock::time_point now);
  // Clears the live line before the closing message.
  void finish();

 private:
  struct InFlight {
    std::uint64_t bytes = 0;
    std::uint64_t total = 0;
  };

  std::uint64_t bytes_done() const;
  std::string summary() const;
  void clear_line();

  bool live_;
  std::uint64_t total_bytes_;
  std::size_t file_count_;
  std::size_t files_done_ = 0;
  std::size_t files_failed_ = 0;
  std::uint64_t completed_bytes_ = 0;
  std::map<std::string, InFlight> in_flight_;
  RateWindow rate_;  // bytes done over the last few seconds
  Clock::time_point last_draw_{};
  bool line_shown_ = false;
};

}  // namespace zenthor::cli
