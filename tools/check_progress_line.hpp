#pragma once

#include "core/workflow/check_progress.hpp"
#include "tools/live_line.hpp"

namespace zenthor::cli {

// The check's hashing progress as one line on a terminal's standard output, rewritten in place
// and cleared once the check is over. Not live (a pipe, a log, --json): shows nothing at all.
class CheckProgressLine {
 public:
  explicit CheckProgressLine(bool live) : line_(live) {}

  void show(const CheckProgress& progress);
  void clear() { line_.clear(); }

 private:
  LiveLine line_;
};

}  // namespace zenthor::cli
