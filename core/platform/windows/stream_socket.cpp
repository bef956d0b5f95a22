/*
 * Winsock versions of the stream-socket calls. Each one turns the LibrarySocket into a SOCKET,
 * calls the matching function and returns its result, or nullopt when an address query fails.
 * Counts are capped at 2^30 bytes per call, so a send or receive may move less than was asked and
 * callers loop over what remains.
 */
#include "core/platform/stream_socket.hpp"

#include <algorithm>

#include "core/platform/socket_raw.hpp"

namespace zenthor::platform {

namespace {

SOCKET handle_of(LibrarySocket socket) { return static_cast<SOCKET>(socket); }

// One call moves at most what an int can count.
int chunk(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 1 << 30)); }

}  // namespace

bool wait_socket(LibrarySocket socket, SocketReady what, std::chrono::milliseconds timeout) {
  WSAPOLLFD fd{};
  fd.fd = handle_of(socket);
  fd.events = what == SocketReady::ToRead ? POLLRDNORM : POLLWRNORM;
  // A negative timeout becomes zero, which polls without waiting.
  const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  // Only a positive count means the socket is ready. 0 (timed out) and SOCKET_ERROR both give
  // false.
  return ::WSAPoll(&fd, 1, ms) > 0;
}

// Winsock has no signals to retry after, and a send to a closed peer fails without one.
std::ptrdiff_t receive_some(LibrarySocket socket, char* buffer, std::size_t size) {
  // The result is what recv returns: bytes read, 0 when the peer has closed, or SOCKET_ERROR.
  return ::recv(handle_of(socket), buffer, chunk(size), 0);
}

std::ptrdiff_t send_some(LibrarySocket socket, const char* data, std::size_t size) {
  return ::send(handle_of(socket), data, chunk(size), 0);
}

std::optional<StreamEndpoint> peer_address(LibrarySocket socket) {
  sockaddr_storage address{};
  int length = sizeof address;
  if (::getpeername(handle_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return describe_endpoint(address);
}

std::optional<StreamEndpoint> local_address(LibrarySocket socket) {
  sockaddr_storage address{};
  int length = sizeof address;
  if (::getsockname(handle_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return describe_endpoint(address);
}

// Shuts down both directions before closing, so the peer sees the end of the stream.
void shutdown_and_close(LibrarySocket socket) {
  ::shutdown(handle_of(socket), SD_BOTH);
  ::closesocket(handle_of(socket));
}

}  // namespace zenthor::platform
