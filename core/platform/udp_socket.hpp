#pragma once

// UDP sockets for the game server status queries: "host:port" text resolved to socket
// addresses, a socket bound to the any-address of one family, datagrams sent and received with
// a receive time-out.
//
// On Windows these are the Winsock calls (getaddrinfo, socket, bind, SO_RCVTIMEO, sendto,
// recvfrom); on Linux the same BSD socket calls. Failures are the system's error codes; a failed
// name lookup carries the resolver's own message (resolver_category()).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zenthor::platform {

// An IPv4 or IPv6 address with a port. Holds no system type, so callers stay OS-free.
class SocketAddress {
 public:
  // 0.0.0.0:0.
  SocketAddress() = default;
  // `ip` holds 4 (IPv4) or 16 (IPv6) bytes in network order.
  static SocketAddress ipv4(std::array<std::uint8_t, 4> ip, std::uint16_t port);
  static SocketAddress ipv6(const std::array<std::uint8_t, 16>& ip, std::uint16_t port,
                            std::uint32_t scope_id = 0);

  bool is_ipv6() const { return ipv6_; }
  std::uint16_t port() const { return port_; }
  std::uint32_t scope_id() const { return scope_id_; }
  // The address bytes: the first 4 for IPv4, all 16 for IPv6.
  std::span<const std::uint8_t> ip_bytes() const;

  // Whether both hold the same IP address (same family, same bytes); ports are not compared.
  bool same_ip(const SocketAddress& other) const;

  // "127.0.0.1:28960" or "[::1]:28960".
  std::string to_string() const;

  // The same address with another port.
  SocketAddress with_port(std::uint16_t port) const;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;

 private:
  std::array<std::uint8_t, 16> ip_{};
  std::uint16_t port_ = 0;
  std::uint32_t scope_id_ = 0;
  bool ipv6_ = false;
};

// Errors of resolve_host_port that are not system errors: the resolver's own failures (their
// codes are the resolver's, e.g. "Name or service not known") and two of ours for text that is
// not "host:port" at all.
const std::error_category& resolver_category();
enum class AddressTextError { NotHostPort = 1, BadPort = 2 };

// The addresses that "host:port" names, in the resolver's order. The host is a name, an IPv4
// literal or an IPv6 literal (bracketed, or bare: the port follows the last colon); the port is
// a decimal number up to 65535.
std::expected<std::vector<SocketAddress>, std::error_code> resolve_host_port(std::string_view text);

struct NativeSocket;  // defined by the platform implementation

// One UDP socket. Move-only; closed when dropped.
class UdpSocket {
 public:
  // A socket bound to the any-address of `family_of`'s family (0.0.0.0 or [::]), any port.
  static std::expected<UdpSocket, std::error_code> bind_any(const SocketAddress& family_of);
  // A socket bound to exactly `local` (port 0: the system picks one).
  static std::expected<UdpSocket, std::error_code> bind(const SocketAddress& local);

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // The address the socket is bound to (with the port the system picked).
  std::expected<SocketAddress, std::error_code> local_address() const;

  // Receives wait at most `timeout`, in whole milliseconds rounded up. The system reads a zero
  // time-out as "wait for ever", so anything shorter than 1 ms waits 1 ms.
  std::expected<void, std::error_code> set_receive_timeout(std::chrono::nanoseconds timeout);

  // Sends one datagram.
  std::expected<void, std::error_code> send_to(std::span<const std::byte> bytes,
                                               const SocketAddress& to);

  struct Datagram {
    std::size_t size;  // bytes written to the buffer (a longer datagram is cut)
    SocketAddress sender;
  };
  // Waits for one datagram up to the receive time-out; a time-out is std::errc::timed_out.
  std::expected<Datagram, std::error_code> receive_from(std::span<std::byte> buffer);

 private:
  explicit UdpSocket(std::unique_ptr<NativeSocket> native);
  std::unique_ptr<NativeSocket> native_;
};

// Bytes of a text, for send_to.
inline std::span<const std::byte> as_bytes(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace zenthor::platform
