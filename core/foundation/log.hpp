#pragma once

#include <string_view>

namespace zenthor {

// Appends "{unix seconds} {text}\n" to launcher.log in the data folder. Safe from any thread;
// each line is one append, so lines stay whole. Never fails: a line that cannot be written is
// lost.
void log_line(std::string_view text);

}  // namespace zenthor
