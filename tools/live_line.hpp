#pragma once

#include <string_view>

namespace zenthor::cli {

// One line on a terminal's standard output, rewritten in place while work goes on and cleared
// before the result is printed. Not live (a pipe, a log, --json): shows nothing at all.
class LiveLine {
 public:
  explicit LiveLine(bool live) : live_(live) {}
  ~LiveLine() { clear(); }
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  void show(std::string_view text);
  void clear();

 private:
  bool live_;
  bool shown_ = false;
};

}  // namespace zenthor::cli
