#pragma once

// A real game server for status tests: OpenArena's dedicated server (a Quake 3 engine server
// that answers the same queries as CoD4x), on 127.0.0.1 and a UDP port chosen at run time, with
// its own home folder, no master servers, and its log kept out of the test's output.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

class OpenArenaServer {
 public:
  // The installed server program, when the openarena-server package is there.
  static std::optional<std::filesystem::path> program();

  // Starts `program` with `settings` ("+set", "name", "value", ... "+map", ...) after its
  // own loopback settings.
  OpenArenaServer(const std::filesystem::path& program, const std::vector<std::string>& settings);

  // "127.0.0.1:{port}".
  std::string address() const;
  bool running() { return process_->running(); }

 private:
  TempDir home_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace zenthor::test
