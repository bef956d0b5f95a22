#pragma once

namespace zenthor::cli {

// True when standard output is a terminal (a live progress line makes sense there).
bool stdout_is_terminal();

}  // namespace zenthor::cli
