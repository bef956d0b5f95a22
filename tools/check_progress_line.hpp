#pragma once

#include "core/workflow/check_progress.hpp"

namespace zenthor::cli {

// The check's hashing progress as one line on a terminal's standard output, rewritten in place
// and cleared once the check is over. Not live (a pipe, a log, --json): shows nothing at all.
class CheckProgressLine {
 public:
  explicit CheckProgressLine(bool live) : live_(live) {}
  ~CheckProgressLine() { clear(); }
  CheckProgressLine(const CheckProgressLine&) = delete;
  CheckProgressLine& operator=(const CheckProgressLine&) = delete;

  void show(const CheckProgress& progress);
  void clear();

 private:
  bool live_;
  bool shown_ = false;
};

}  // namespace zenthor::cli
