#pragma once

#include <string>
#include <variant>

namespace zenthor {

// What the main screen knows about the game server: which address is polled and the state of
// the answers. The poller thread and its result channel join this slot with the status queries.
struct ServerStatusSlot {
  struct Idle {};         // no poller runs
  struct Asking {};       // a poller runs, no result yet
  struct NotResponding {  // the latest poll failed
    std::string error;
  };

  std::string address;  // the polled "host:port"; empty while no poller runs
  std::variant<Idle, Asking, NotResponding> value;
};

}  // namespace zenthor
