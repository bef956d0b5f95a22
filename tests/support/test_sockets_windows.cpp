// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <mutex>
#include <stdexcept>

#include "tests/support/test_sockets.hpp"

namespace zenthor::test::sockets {

namespace {

[[noreturn]] void fail_with_error(const std::string& what) {
  // Winsock keeps its error per thread through WSAGetLastError(), not in errno.
  throw std::runtime_error(what + ": Winsock error " + std::to_string(::WSAGetLastError()));
}

SOCKET native(Socket socket) { return static_cast<SOCKET>(socket); }

void start_winsock() {
  static std::once_flag started;
  // Winsock must be started before any socket call. call_once does this once per process, and a
  // start that throws leaves the flag unset, so the next call tries again.
  std::call_once(started, [] {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  });
}

// A socket that child processes do not inherit. socket() rather than WSASocketW: under Wine
// only the former honours every option.
SOCKET new_socket(int family, int type) {
  start_winsock();
  const SOCKET s = ::socket(family, type, 0);
  if (s == INVALID_SOCKET) fail_with_error("socket");
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return s;
}

sockaddr_in loopback_v4() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 is left in place, so the system picks one on bind.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// select() on `socket` (for reading) and the stop signal: 1 ready, 0 timed out, -2 stopped,
// -1 failed. select() rather than WSAPoll, which Wine has only in part.
int select_with_stop(Socket socket, const StopSignal& stop, std::optional<long> timeout_ms) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(native(socket), &readable);
  FD_SET(native(stop.waitable()), &readable);
  timeval limit{};
  if (timeout_ms) {
    // Milliseconds are split for timeval; for example, 1500 gives 1 s and 500000 µs.
    limit.tv_sec = *timeout_ms / 1000;
    limit.tv_usec = (*timeout_ms % 1000) * 1000;
  }
  // Winsock ignores the first argument because its fd_set lists sockets rather than bit positions.
  // A null limit waits for ever.
  const int ready = ::select(0, &readable, nullptr, nullptr, timeout_ms ? &limit : nullptr);
  if (ready == SOCKET_ERROR) return -1;
  // The stop signal is checked first, so it wins even when the socket is ready too.
  if (FD_ISSET(native(stop.waitable()), &readable)) return -2;
  return ready > 0 ? 1 : 0;
}

}  // namespace

// A UDP socket on loopback that is sent one datagram to raise it, never read: it stays readable.
StopSignal::StopSignal() {
  const SOCKET reader = new_socket(AF_INET, SOCK_DGRAM);
  sockaddr_in address = loopback_v4();
  if (::bind(reader, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(reader);
    fail_with_error("bind the stop signal");
  }
  read_ = static_cast<Socket>(reader);
  // The sending socket is left unbound, and its first sendto() binds it implicitly.
  write_ = static_cast<Socket>(new_socket(AF_INET, SOCK_DGRAM));
}

StopSignal::~StopSignal() {
  close_socket(read_);
  close_socket(write_);
}

void StopSignal::raise() {
  sockaddr_in address = loopback_v4();
  // The reader's port is looked up on each raise, since the class holds only the two sockets.
  address.sin_port = htons(bound_port(read_));
  const char byte = 1;
  (void)::sendto(native(write_), &byte, 1, 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address);
}

void close_socket(Socket socket) {
  // closesocket() is used because Winsock handles are not C runtime descriptors.
  if (socket != kNoSocket) ::closesocket(native(socket));
}

Socket listen_on_loopback(std::uint16_t& port) {
  const SOCKET s = new_socket(AF_INET, SOCK_STREAM);
  sockaddr_in address = loopback_v4();
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 64) != 0) {
    ::closesocket(s);
    fail_with_error("bind/listen on 127.0.0.1");
  }
  port = bound_port(static_cast<Socket>(s));
  return static_cast<Socket>(s);
}

Socket accept_connection(Socket listener) {
  const SOCKET s = ::accept(native(listener), nullptr, nullptr);
  // Accepted sockets get the inherit flag cleared too, as new_socket() does for the others.
  if (s == INVALID_SOCKET) return kNoSocket;
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return static_cast<Socket>(s);
}

Wait wait_readable(Socket socket, const StopSignal& stop,
                   std::optional<std::chrono::milliseconds> timeout) {
  const int ready = select_with_stop(
      socket, stop,
      timeout ? std::optional<long>(static_cast<long>(timeout->count())) : std::nullopt);
  if (ready == -2) return Wait::Stopped;
  if (ready < 0) return Wait::Failed;
  return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

// Winsock has no half-close event: a quiet peer never makes its socket readable, so anything
// readable (an end, a reset, or bytes) ends the wait.
bool wait_while_connected(Socket socket, const StopSignal& stop,
                          std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Only a time-out comes back here. Once nothing is left, the peer stayed quiet for the whole
    // duration.
    if (left.count() <= 0) return true;
    // The stop signal or a select failure also ends the wait with false.
    if (select_with_stop(socket, stop, static_cast<long>(left.count())) != 0) return false;
  }
}

std::ptrdiff_t receive_some(Socket socket, char* buffer, std::size_t size) {
  const int n = ::recv(native(socket), buffer, static_cast<int>(size), 0);
  // SOCKET_ERROR maps to -1 to match the POSIX version, and 0 is still the peer's end.
  return n == SOCKET_ERROR ? -1 : n;
}

bool send_all(Socket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = ::send(native(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    // Winsock raises no SIGPIPE, so no flag is passed. A failed send means false.
    if (n == SOCKET_ERROR) return false;
    // A partial send moves past the bytes that went out, and the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Socket bind_udp(const std::string& ip) {
  const Sender address = address_of(ip);
  const auto* bound = reinterpret_cast<const sockaddr*>(address.address.data());
  // The family comes from the bytes address_of() filled in, so IPv4 and IPv6 share this path.
  const int family = bound->sa_family;
  const SOCKET s = new_socket(family, SOCK_DGRAM);
  if (::bind(s, bound, address.length) != 0) {
    ::closesocket(s);
    fail_with_error("bind " + ip);
  }
  return static_cast<Socket>(s);
}

std::uint16_t bound_port(Socket socket) {
  sockaddr_storage storage{};
  // Winsock takes address lengths as int rather than socklen_t.
  int length = sizeof storage;
  if (::getsockname(native(socket), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    fail_with_error("getsockname");
  }
  return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(storage).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

std::ptrdiff_t receive_datagram(Socket socket, char* buffer, std::size_t size, Sender& from) {
  int length = sizeof from.address;
  const int got = ::recvfrom(native(socket), buffer, static_cast<int>(size), 0,
                             reinterpret_cast<sockaddr*>(from.address.data()), &length);
  from.length = length;
  // SOCKET_ERROR maps to -1, the negative failure result the header promises.
  return got == SOCKET_ERROR ? -1 : got;
}

void send_datagram(Socket socket, std::string_view bytes, const Sender& to) {
  (void)::sendto(native(socket), bytes.data(), static_cast<int>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr*>(to.address.data()), to.length);
}

}  // namespace zenthor::test::sockets
