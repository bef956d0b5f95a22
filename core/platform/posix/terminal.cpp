#include "core/platform/terminal.hpp"

#include <unistd.h>

namespace zenthor::platform {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

// A terminal here takes the bytes as they come.
void show_utf8_on_console() {}

}  // namespace zenthor::platform
