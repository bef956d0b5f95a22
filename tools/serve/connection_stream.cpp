#include "tools/serve/connection_stream.hpp"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zenthor::cli {

namespace {

// A stalled client may not hold a write for longer than this.
constexpr std::chrono::milliseconds kWriteTimeout = std::chrono::seconds(10);

bool wait_for(socket_t sock, short events, std::chrono::milliseconds timeout) {
  pollfd fd{.fd = sock, .events = events, .revents = 0};
  const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  while (true) {
    const int ready = ::poll(&fd, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

void describe(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

bool wait_readable(socket_t sock, std::chrono::milliseconds timeout) {
  return wait_for(sock, POLLIN, timeout);
}

bool ConnectionStream::is_readable() const {
  if (has_buffered()) return true;
  // In short steps, so that a server shutting down does not wait out a slow client.
  constexpr std::chrono::milliseconds kStep{100};
  while (!stopping_ || !stopping_()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return false;
    if (wait_for(sock_, POLLIN, std::min(left, kStep))) return true;
  }
  return false;
}

bool ConnectionStream::is_writable() const { return wait_for(sock_, POLLOUT, kWriteTimeout); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (!has_buffered()) {
    if (!is_readable()) return -1;
    ssize_t got = 0;
    do {
      got = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
  }
  const std::size_t count = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t sent = 0;
  do {
    sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    describe(address, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    describe(address, ip, port);
  }
}

}  // namespace zenthor::cli
