/*
 * Wraps POSIX UDP sockets and name resolution behind an interface that reports failures as
 * std::error_code values. resolve_host_port parses the text with split_host_port, asks getaddrinfo
 * for the host alone and stamps the parsed port on each address found. Sockets come from bind or
 * bind_any and are held through a NativeSocket. Every call converts addresses to and from the
 * system's structures with to_raw and from_raw. send_to and receive_from retry calls cut short by
 * a signal, and receive_from turns an expired set_receive_timeout into timed_out.
 */
#include "core/platform/udp_socket.hpp"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "core/platform/host_port.hpp"
#include "core/platform/posix/native_handles.hpp"
#include "core/platform/socket_raw.hpp"

namespace zenthor::platform {

namespace {

// Gives one category to two kinds of code: the AddressTextError values from split_host_port, and
// getaddrinfo's EAI codes, shown through gai_strerror. Both share one integer space, so an EAI
// code equal to an AddressTextError value would read as the text error.
class ResolverCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "resolver"; }
  std::string message(int code) const override {
    // There is no default case: any code that matches neither enumerator falls through to
    // gai_strerror.
    switch (static_cast<AddressTextError>(code)) {
      case AddressTextError::NotHostPort:
        return "invalid socket address";
      case AddressTextError::BadPort:
        return "invalid port value";
    }
    return ::gai_strerror(code);  // getaddrinfo's own codes are negative on glibc
  }
};

// Reads errno as it stands, so it must be called straight after the failing call, before anything
// else can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code text_error(AddressTextError error) {
  return {static_cast<int>(error), resolver_category()};
}

}  // namespace

const std::error_category& resolver_category() {
  static const ResolverCategory category;
  return category;
}

// Only the host is resolved, because the service argument is null; the port is never looked up as
// a service name. The result can be empty when no entry carries an IPv4 or IPv6 address.
std::expected<std::vector<SocketAddress>, std::error_code> resolve_host_port(
    std::string_view text) {
  const auto parts = split_host_port(text);
  if (!parts) return std::unexpected(text_error(parts.error()));
  const auto& [host_text, port] = *parts;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host_text.c_str(), nullptr, &hints, &found);
  // EAI_SYSTEM means the real reason is in errno, so it is reported in the generic category rather
  // than the resolver's.
  if (rc == EAI_SYSTEM) return std::unexpected(last_error());
  if (rc != 0) return std::unexpected(std::error_code(rc, resolver_category()));

  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (!entry->ai_addr) continue;
    // from_raw gives nothing for families other than IPv4 and IPv6, so such entries are skipped.
    if (auto address = from_raw(entry->ai_addr)) addresses.push_back(address->with_port(port));
  }
  ::freeaddrinfo(found);
  return addresses;
}

// Port 0 in the all-zero address of the matching family lets the system pick the port;
// local_address reads it back.
std::expected<UdpSocket, std::error_code> UdpSocket::bind_any(const SocketAddress& family_of) {
  return bind(family_of.is_ipv6() ? SocketAddress::ipv6({}, 0) : SocketAddress::ipv4({}, 0));
}

std::expected<UdpSocket, std::error_code> UdpSocket::bind(const SocketAddress& local) {
  // The family follows local.is_ipv6(), so the structure that to_raw(local) builds matches the
  // socket. SOCK_CLOEXEC keeps the handle out of programs started with exec.
  const int handle =
      ::socket(local.is_ipv6() ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (handle < 0) return std::unexpected(last_error());
  UdpSocket socket(std::make_unique<NativeSocket>(handle));  // closes it on a failed bind
  const RawAddress raw = to_raw(local);
  if (::bind(handle, raw.get(), raw.length) != 0) return std::unexpected(last_error());
  return socket;
}

UdpSocket::UdpSocket(std::unique_ptr<NativeSocket> native) : native_(std::move(native)) {}
UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;
UdpSocket::~UdpSocket() = default;

std::expected<SocketAddress, std::error_code> UdpSocket::local_address() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(native_->fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return std::unexpected(last_error());
  }
  auto address = from_raw(reinterpret_cast<const sockaddr*>(&storage));
  if (!address)
    return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
  return *address;
}

std::expected<void, std::error_code> UdpSocket::set_receive_timeout(
    std::chrono::nanoseconds timeout) {
  // Rounding is upward. For example, 1500 µs becomes 2 ms, giving tv_sec 0 and tv_usec 2000, and
  // 2.5 s gives 2 and 500000. A zero or negative timeout becomes 1 ms, since an SO_RCVTIMEO of
  // zero would mean waiting for ever.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  if (ms < 1) ms = 1;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(ms / 1000);
  limit.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (::setsockopt(native_->fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, std::error_code> UdpSocket::send_to(std::span<const std::byte> bytes,
                                                        const SocketAddress& to) {
  const RawAddress raw = to_raw(to);
  for (;;) {
    // MSG_NOSIGNAL makes a send that would raise SIGPIPE fail with an error instead.
    if (::sendto(native_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, raw.get(), raw.length) >=
        0) {
      return {};
    }
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::expected<UdpSocket::Datagram, std::error_code> UdpSocket::receive_from(
    std::span<std::byte> buffer) {
  for (;;) {
    // Both storage and length are reset on each attempt, because recvfrom overwrites length.
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    const ssize_t got = ::recvfrom(native_->fd, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&storage), &length);
    if (got >= 0) {
      auto sender = from_raw(reinterpret_cast<const sockaddr*>(&storage));
      // A sender of an unknown family still yields the datagram, with a default SocketAddress as
      // its sender.
      return Datagram{static_cast<std::size_t>(got), sender.value_or(SocketAddress())};
    }
    if (errno == EINTR) continue;
    // A receive timeout set by set_receive_timeout surfaces as EAGAIN or EWOULDBLOCK.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return std::unexpected(std::make_error_code(std::errc::timed_out));
    }
    return std::unexpected(last_error());
  }
}

}  // namespace zenthor::platform
