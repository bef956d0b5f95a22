#pragma once

// The system-independent half of the UDP addresses: "host:port" text split into its parts
// before the system's resolver sees the host.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/platform/udp_socket.hpp"

namespace zenthor::platform {

struct HostPort {
  std::string host;  // a name or an IP literal, without the brackets of "[v6]:port"
  std::uint16_t port = 0;
};

// The host and the port of "host:port", "[v6]:port" or "v6:port" (the port follows the last
// colon); the port is decimal digits up to 65535.
std::expected<HostPort, AddressTextError> split_host_port(std::string_view text);

}  // namespace zenthor::platform
