/*
 * Tracks a download run and draws it: started, progress, done and failed update in_flight_ and the
 * counters, and tick samples the byte total into the rate window and redraws at most every 200 ms
 * live or every 5 s plain. Bytes done are the totals of finished files plus the current bytes of
 * files in flight, so a failed file's partial bytes drop out. A live frame overwrites one terminal
 * line with a carriage return and an erase-to-end sequence; clear_line has to run before any other
 * text is printed, as failed and finish do.
 */
#include "tools/progress_display.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

constexpr auto kLiveInterval = std::chrono::milliseconds(200);
constexpr auto kPlainInterval = std::chrono::seconds(5);

// Only '/' is looked for, so a path without one is shown whole.
std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The terminal's width as the shell exports it, else a common default.
std::size_t line_width() {
  if (const char* columns = std::getenv("COLUMNS")) {
    const long value = std::strtol(columns, nullptr, 10);
    // Values outside 20..1000, including text that strtol reads as 0, fall back to 100.
    if (value >= 20 && value <= 1000) return static_cast<std::size_t>(value);
  }
  return 100;
}

}  // namespace

ProgressDisplay::ProgressDisplay(bool live, std::uint64_t total_bytes, std::size_t file_count)
    : live_(live),
      total_bytes_(total_bytes),
      file_count_(file_count),
      // A plain summary first appears after one interval; a live line at once.
      last_draw_(live ? Clock::time_point{} : Clock::now()) {}

void ProgressDisplay::started(const std::string& path, std::uint64_t total,
                              std::uint64_t resume_from) {
  // A second start for the same path replaces the first entry; bytes begin at resume_from, so
  // resumed bytes count as done at once.
  in_flight_[path] = InFlight{resume_from, total};
  if (!live_ && resume_from > 0) {
    print_line(fmt::format("resuming {} from {}", path, format_size(resume_from)));
  }
}

void ProgressDisplay::progress(const std::string& path, std::uint64_t bytes) {
  // The value is the file's byte count so far, not an increment; progress for a path not started,
  // or already done or failed, is ignored.
  if (auto it = in_flight_.find(path); it != in_flight_.end()) it->second.bytes = bytes;
}

void ProgressDisplay::done(const std::string& path) {
  std::uint64_t size = 0;
  if (auto it = in_flight_.find(path); it != in_flight_.end()) {
    // The finished file adds its listed total, not its last progress value; a done for an unknown
    // path adds 0 bytes but still counts a file.
    size = it->second.total;
    completed_bytes_ += size;
    in_flight_.erase(it);
  }
  ++files_done_;
  if (!live_) {
    print_line(fmt::format("[{}/{}] {} ({})", files_done_, file_count_, path, format_size(size)));
  }
}

void ProgressDisplay::failed(const std::string& path, const std::string& message) {
  in_flight_.erase(path);
  ++files_failed_;
  // The live line is cleared first so the message starts at column zero; the next tick draws the
  // line again.
  clear_line();
  print_line(fmt::format("failed {}: {}", path, message));
}

std::uint64_t ProgressDisplay::bytes_done() const {
  std::uint64_t done = completed_bytes_;
  for (const auto& [path, file] : in_flight_) done += file.bytes;
  return done;
}

std::string ProgressDisplay::summary() const {
  const std::uint64_t done = bytes_done();
  std::string text = fmt::format("{} / {}", format_size(done), format_size(total_bytes_));
  text += fmt::format(" | {}/s", format_size(static_cast<std::uint64_t>(rate_.speed())));
  if (const auto left = rate_.seconds_left(total_bytes_, done)) {
    text += " | about " + format_duration(*left) + " left";
  }
  text += fmt::format(" | {} of {} files", files_done_, file_count_);
  if (files_failed_ > 0) text += fmt::format(" | {} failed", files_failed_);
  return text;
}

void ProgressDisplay::tick(Clock::time_point now) {
  rate_.add(now, bytes_done());

  // The sample is taken on every tick even when nothing is drawn, so the speed stays current
  // between frames.
  if (now - last_draw_ <
      (live_ ? Clock::duration(kLiveInterval) : Clock::duration(kPlainInterval))) {
    return;
  }
  last_draw_ = now;
  if (!live_) {
    print_line(summary());
    return;
  }
  std::string line = summary();
  if (!in_flight_.empty()) {
    std::string names;
    for (const auto& [path, file] : in_flight_) {
      if (!names.empty()) names += ", ";
      names += file_name(path);
    }
    line += " | " + names;
  }
  // One column is kept free so the line never wraps: with COLUMNS=80 the width is 79, and a
  // 100-character line becomes 76 characters plus "..." for 79.
  const std::size_t width = line_width() - 1;
  if (line.size() > width) line = line.substr(0, width - 3) + "...";
  std::string frame = "\r" + line + "\x1b[K";
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
  line_shown_ = true;
}

void ProgressDisplay::clear_line() {
  if (!line_shown_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  line_shown_ = false;
}

void ProgressDisplay::finish() { clear_line(); }

}  // namespace zenthor::cli
