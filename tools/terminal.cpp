/*
 * Reports whether standard output is a terminal by asking isatty.
 */
#include "tools/terminal.hpp"

#include <unistd.h>

namespace zenthor::cli {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace zenthor::cli
