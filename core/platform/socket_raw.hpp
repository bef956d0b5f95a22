#pragma once

// The system's own socket address structures, converted to and from SocketAddress. Winsock and
// the POSIX sockets share these calls; only where their headers live differs. For the platform
// layer's own sources only.

#if defined(_WIN32)
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <optional>

#include "core/platform/stream_socket.hpp"
#include "core/platform/udp_socket.hpp"

namespace zenthor::platform {

struct RawAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

RawAddress to_raw(const SocketAddress& address);
// Nothing for a family other than IPv4 and IPv6.
std::optional<SocketAddress> from_raw(const sockaddr* raw);

// The address as text and port, for a stream socket's ends; nothing for another family.
std::optional<StreamEndpoint> describe_endpoint(const sockaddr_storage& address);

}  // namespace zenthor::platform
