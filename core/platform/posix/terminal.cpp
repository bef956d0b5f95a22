#include "core/platform/terminal.hpp"

#include <unistd.h>

namespace zenthor::platform {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace zenthor::platform
