#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zenthor {

// What one answered status query tells about the game server.
struct ServerStatus {
  std::string hostname;              // trimmed, colour codes removed
  std::string map;                   // as the server sent it
  std::string gametype;              // as the server sent it
  std::vector<std::string> players;  // names without colour codes; only a status reply has them
  std::uint64_t player_count = 0;
  std::uint64_t max_players = 0;  // 0 when the server did not say or said something else
  std::uint32_t ping = 0;         // milliseconds from the answered request to its answer

  friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

}  // namespace zenthor
