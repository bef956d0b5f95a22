/*
 * Draws and erases the single rewritable terminal line.
 */
#include "tools/live_line.hpp"

#include <cstdio>
#include <string>

namespace zenthor::cli {

void LiveLine::show(std::string_view text) {
  if (!live_) return;
  // A carriage return goes back to column one and ESC[K erases to the line's end, so a shorter
  // text leaves nothing of the previous one.
  const std::string frame = "\r" + std::string(text) + "\x1b[K";
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
  shown_ = true;
}

void LiveLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  shown_ = false;
}

}  // namespace zenthor::cli
