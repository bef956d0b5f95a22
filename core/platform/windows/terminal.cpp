#include "core/platform/terminal.hpp"

#include <windows.h>

namespace zenthor::platform {

// Only a console has a console mode; a pipe or a file has none.
bool stdout_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void show_utf8_on_console() { ::SetConsoleOutputCP(CP_UTF8); }

}  // namespace zenthor::platform
