#pragma once

namespace zenthor::platform {

// True when standard output is an interactive terminal (not a pipe or a file).
bool stdout_is_terminal();

}  // namespace zenthor::platform
