#pragma once

namespace zenthor::cli {

// Turns Ctrl-C (and a termination request) into a flag that a command polls, so that it can
// stop its work the orderly way (a download run through its cancel flag, the server by stop()).
void watch_interrupts();
bool interrupted();
// After the first Ctrl-C or SIGTERM: the next one ends the program at once.
void end_at_next_interrupt();

}  // namespace zenthor::cli
