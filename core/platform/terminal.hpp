#pragma once

namespace zenthor::platform {

// True when standard output is an interactive terminal (not a pipe or a file).
bool stdout_is_terminal();

// Makes a console show the program's UTF-8 output as UTF-8 (a Windows console reads it in its
// own code page otherwise). Pipes and files get the bytes as they are on every system.
void show_utf8_on_console();

}  // namespace zenthor::platform
