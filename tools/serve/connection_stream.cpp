/*
 * Wraps a connected socket as a stream for the HTTP server, with every wait bounded. Reads go
 * through an internal buffer filled by one receive at a time. Waiting to read lasts until
 * deadline_ in 100 ms steps and checks stopping_ between steps, while each write waits at most 10
 * seconds for the socket to take data.
 */
#include "tools/serve/connection_stream.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/platform/stream_socket.hpp"

namespace zenthor::cli {

namespace {

// A stalled client may not hold a write for longer than this.
constexpr std::chrono::milliseconds kWriteTimeout = std::chrono::seconds(10);

}  // namespace

bool wait_readable(socket_t sock, std::chrono::milliseconds timeout) {
  return platform::wait_socket(sock, platform::SocketReady::ToRead, timeout);
}

bool ConnectionStream::is_readable() const {
  // Bytes left over from an earlier receive are readable without touching the socket.
  if (has_buffered()) return true;
  // In short steps, so that a server shutting down does not wait out a slow client.
  constexpr std::chrono::milliseconds kStep{100};
  // With no stopping_ callback, the loop runs until data arrives or the deadline passes.
  while (!stopping_ || !stopping_()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return false;
    if (platform::wait_socket(sock_, platform::SocketReady::ToRead, std::min(left, kStep))) {
      return true;
    }
  }
  return false;
}

bool ConnectionStream::is_writable() const {
  return platform::wait_socket(sock_, platform::SocketReady::ToWrite, kWriteTimeout);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (!has_buffered()) {
    if (!is_readable()) return -1;
    const auto got = platform::receive_some(sock_, buffer_.data(), buffer_.size());
    // Zero from a closed peer, or a negative error, goes straight to the caller, and the buffer
    // stays empty.
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
  }
  // Short reads are normal here: a call hands out at most what one receive delivered and keeps the
  // rest for the next call.
  const std::size_t count = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  return platform::send_some(sock_, ptr, size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  // When the address cannot be read, ip and port keep whatever the caller put in them.
  if (auto address = platform::peer_address(sock_)) {
    ip = std::move(address->ip);
    port = address->port;
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  if (auto address = platform::local_address(sock_)) {
    ip = std::move(address->ip);
    port = address->port;
  }
}

}  // namespace zenthor::cli
