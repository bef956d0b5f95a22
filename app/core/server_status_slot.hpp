#pragma once

#include <string>
#include <variant>

#include "core/status/server_status.hpp"

namespace zenthor {

// What the main screen knows about the game server: which address is polled and the latest
// answer of its poller (LauncherApp holds the poller and the receiving end of its results).
struct ServerStatusSlot {
  struct Idle {};         // no poller runs
  struct Asking {};       // a poller runs, no result yet
  struct NotResponding {  // the latest poll failed
    std::string error;
  };

  std::string address;  // the polled "host:port"; empty while no poller runs
  std::variant<Idle, Asking, NotResponding, ServerStatus> value;  // ServerStatus: online
};

}  // namespace zenthor
