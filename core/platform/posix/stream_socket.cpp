/*
 * Wraps a socket descriptor given by a library. The calls wait for it to be ready, read and write
 * part of a buffer, and name the local and peer endpoints. It is shut down and closed at the end.
 * Each call retries when a signal interrupts it. A failed read or write returns its negative
 * result to the caller.
 */
#include "core/platform/stream_socket.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

#include "core/platform/socket_raw.hpp"

namespace zenthor::platform {

namespace {

int fd_of(LibrarySocket socket) { return static_cast<int>(socket); }

}  // namespace

bool wait_socket(LibrarySocket socket, SocketReady what, std::chrono::milliseconds timeout) {
  const short events = what == SocketReady::ToRead ? POLLIN : POLLOUT;
  pollfd fd{.fd = fd_of(socket), .events = events, .revents = 0};
  // A negative timeout becomes 0, so poll returns at once; after an interrupt the full timeout
  // starts over.
  const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  while (true) {
    const int ready = ::poll(&fd, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    // A timeout (0) and an error other than EINTR both give false.
    return ready > 0;
  }
}

std::ptrdiff_t receive_some(LibrarySocket socket, char* buffer, std::size_t size) {
  ssize_t got = 0;
  do {
    got = ::recv(fd_of(socket), buffer, size, 0);
  } while (got < 0 && errno == EINTR);
  return got;
}

std::ptrdiff_t send_some(LibrarySocket socket, const char* data, std::size_t size) {
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
    // which would end the process.
    sent = ::send(fd_of(socket), data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

std::optional<StreamEndpoint> peer_address(LibrarySocket socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return describe_endpoint(address);
}

std::optional<StreamEndpoint> local_address(LibrarySocket socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return describe_endpoint(address);
}

void shutdown_and_close(LibrarySocket socket) {
  ::shutdown(fd_of(socket), SHUT_RDWR);
  ::close(fd_of(socket));
}

}  // namespace zenthor::platform
