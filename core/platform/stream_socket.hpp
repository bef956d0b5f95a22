#pragma once

// A connected stream socket handed over by an HTTP server library, asked through the operating
// system: waiting, reading and writing that a slow or vanished client cannot block for ever.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zenthor::platform {

// The socket's native value, as the library holds it.
using LibrarySocket = std::intptr_t;

enum class SocketReady { ToRead, ToWrite };

// Whether the socket is ready within `timeout` (a signal does not cut the wait short).
bool wait_socket(LibrarySocket socket, SocketReady what, std::chrono::milliseconds timeout);

// One receive or send, retried on a signal; the count moved, 0 for an orderly end, negative on
// failure. A send to a closed peer fails instead of raising a signal.
std::ptrdiff_t receive_some(LibrarySocket socket, char* buffer, std::size_t size);
std::ptrdiff_t send_some(LibrarySocket socket, const char* data, std::size_t size);

struct StreamEndpoint {
  std::string ip;
  int port = 0;
};
std::optional<StreamEndpoint> peer_address(LibrarySocket socket);
std::optional<StreamEndpoint> local_address(LibrarySocket socket);

// Ends both directions and releases the socket.
void shutdown_and_close(LibrarySocket socket);

}  // namespace zenthor::platform
