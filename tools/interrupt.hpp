#pragma once

namespace zenthor::cli {

// Turns Ctrl-C (and a termination request) into a flag that a command polls, so that it can
// stop its work the orderly way (a download run through its cancel flag, the server by stop()).
void watch_interrupts();
bool interrupted();

}  // namespace zenthor::cli
