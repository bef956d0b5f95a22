/*
 * Linux implementation of the test socket calls on plain BSD sockets and poll(). Each wait polls
 * its socket together with the read end of the StopSignal's pipe, so raising the signal wakes
 * every waiter, and the signal wins over a ready socket. Every socket and the pipe are created
 * close-on-exec, so launched child processes do not hold them open. Set-up failures throw with the
 * errno text, while failures of single calls come back as return values.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/support/test_sockets.hpp"

namespace zenthor::test::sockets {

namespace {

[[noreturn]] void fail_with_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int fd_of(Socket socket) { return static_cast<int>(socket); }

// Polls `socket` for `events` and the stop signal; the poll's result, or 0 on a time-out.
int poll_with_stop(Socket socket, short events, const StopSignal& stop, int timeout_ms,
                   short& revents) {
  for (;;) {
    // Rebuilt on each pass because poll() writes its results into the array.
    pollfd fds[2] = {{fd_of(socket), events, 0}, {fd_of(stop.waitable()), POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout_ms);
    // A signal handler interrupting poll() makes it retry instead of reporting a failure.
    if (ready < 0 && errno == EINTR) continue;
    // -2 tells callers the stop signal is raised, and it takes precedence even when the socket is
    // ready too. A -1 from poll() and a 0 on a time-out pass through unchanged.
    if (ready > 0 && fds[1].revents != 0) return -2;
    revents = fds[0].revents;
    return ready;
  }
}

}  // namespace

StopSignal::StopSignal() {
  int ends[2];
  // Nothing ever reads the pipe, so its read end stays readable once a byte is written. That is
  // what keeps the signal raised.
  if (::pipe2(ends, O_CLOEXEC) != 0) fail_with_errno("pipe2");
  read_ = ends[0];
  write_ = ends[1];
}

StopSignal::~StopSignal() {
  close_socket(read_);
  close_socket(write_);
}

void StopSignal::raise() {
  // The write's result is dropped, and `(void)!` also silences warn_unused_result.
  const char byte = 1;
  (void)!::write(fd_of(write_), &byte, 1);
}

void close_socket(Socket socket) {
  if (socket != kNoSocket) ::close(fd_of(socket));
}

Socket listen_on_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail_with_errno("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Zeroed, so sin_port is 0 and the system picks a free port, which bound_port() reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    ::close(fd);
    fail_with_errno("bind/listen on 127.0.0.1");
  }
  port = bound_port(fd);
  return fd;
}

Socket accept_connection(Socket listener) {
  // SOCK_CLOEXEC is set in the same call as the accept, so a process started meanwhile cannot
  // inherit the socket.
  const int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

Wait wait_readable(Socket socket, const StopSignal& stop,
                   std::optional<std::chrono::milliseconds> timeout) {
  short revents = 0;
  const int ready = poll_with_stop(socket, POLLIN, stop,
                                   timeout ? static_cast<int>(timeout->count()) : -1, revents);
  if (ready == -2) return Wait::Stopped;
  if (ready < 0) return Wait::Failed;
  return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

bool wait_while_connected(Socket socket, const StopSignal& stop,
                          std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + duration;
  for (;;) {
    // Only a time-out brings the loop back here, and a `left` at or below 0 then ends the wait
    // with true.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return true;
    short revents = 0;
    // The peer's half-close shows as POLLRDHUP without anything to read.
    if (poll_with_stop(socket, POLLRDHUP, stop, static_cast<int>(left.count()), revents) != 0) {
      // Any non-zero result ends the wait: the stop signal (-2), a poll failure (-1), or an event.
      // poll() reports POLLHUP and POLLERR even though only POLLRDHUP is asked for.
      return false;
    }
  }
}

std::ptrdiff_t receive_some(Socket socket, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd_of(socket), buffer, size, 0);
    // Interrupted receives are retried. A 0 is the peer's orderly end and passes through.
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool send_all(Socket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE, which would end
    // the test process.
    const ssize_t n = ::send(fd_of(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial send moves past the bytes that went out, and the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Socket bind_udp(const std::string& ip) {
  const Sender address = address_of(ip);
  const auto* bound = reinterpret_cast<const sockaddr*>(address.address.data());
  // The family comes from the bytes address_of() filled in, so one path binds both IPv4 and IPv6.
  const int family = bound->sa_family;
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail_with_errno("socket");
  if (::bind(fd, bound, static_cast<socklen_t>(address.length)) != 0) {
    ::close(fd);
    fail_with_errno("bind " + ip);
  }
  return fd;
}

std::uint16_t bound_port(Socket socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    fail_with_errno("getsockname");
  }
  // Ports are held in network byte order, so ntohs() gives the number.
  return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(storage).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

std::ptrdiff_t receive_datagram(Socket socket, char* buffer, std::size_t size, Sender& from) {
  // On the way in this is the room in `from`; on the way out it is the size of the sender's
  // address.
  socklen_t length = sizeof from.address;
  const ssize_t got = ::recvfrom(fd_of(socket), buffer, size, 0,
                                 reinterpret_cast<sockaddr*>(from.address.data()), &length);
  from.length = static_cast<int>(length);
  return got;
}

void send_datagram(Socket socket, std::string_view bytes, const Sender& to) {
  (void)::sendto(fd_of(socket), bytes.data(), bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(to.address.data()),
                 static_cast<socklen_t>(to.length));
}

}  // namespace zenthor::test::sockets
