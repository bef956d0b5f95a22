#include "tools/check_progress_line.hpp"

#include <cstdio>
#include <string>

namespace zenthor::cli {

void CheckProgressLine::show(const CheckProgress& progress) {
  if (!live_) return;
  const std::string frame = "\rChecking your files: " + check_progress_text(progress) + "\x1b[K";
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
  shown_ = true;
}

void CheckProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  shown_ = false;
}

}  // namespace zenthor::cli
