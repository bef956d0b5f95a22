// The system-independent parts of the UDP addresses (see udp_socket.hpp); the system's own
// calls are in posix/udp_socket.cpp and windows/udp_socket.cpp.

#include <algorithm>
#include <optional>

#include "core/platform/host_port.hpp"
#include "core/platform/udp_socket.hpp"

namespace zenthor::platform {
namespace {

// "0".."65535" in decimal digits only.
std::optional<std::uint16_t> parse_port(std::string_view digits) {
  // An empty string is not a port.
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The check runs after each digit, so the value never passes 65535 * 10 + 9 and always fits.
    // For example, "65536" fails on its last digit, while "0080" gives 80.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// Only the first four bytes of ip_ are written. same_ip compares all sixteen bytes, so it relies
// on the rest keeping the values a default SocketAddress holds.
SocketAddress SocketAddress::ipv4(std::array<std::uint8_t, 4> ip, std::uint16_t port) {
  SocketAddress address;
  std::copy(ip.begin(), ip.end(), address.ip_.begin());
  address.port_ = port;
  return address;
}

SocketAddress SocketAddress::ipv6(const std::array<std::uint8_t, 16>& ip, std::uint16_t port,
                                  std::uint32_t scope_id) {
  SocketAddress address;
  address.ip_ = ip;
  address.port_ = port;
  address.scope_id_ = scope_id;
  address.ipv6_ = true;
  return address;
}

std::span<const std::uint8_t> SocketAddress::ip_bytes() const {
  return std::span<const std::uint8_t>(ip_.data(), ipv6_ ? 16 : 4);
}

// Port and scope id are not compared.
bool SocketAddress::same_ip(const SocketAddress& other) const {
  return ipv6_ == other.ipv6_ && ip_ == other.ip_;
}

SocketAddress SocketAddress::with_port(std::uint16_t port) const {
  SocketAddress copy = *this;
  copy.port_ = port;
  return copy;
}

std::expected<HostPort, AddressTextError> split_host_port(std::string_view text) {
  // Splitting at the last colon lets "[::1]:80" and even the unbracketed "::1:80" give the host
  // "::1" and the port 80. The port is checked first, so "x:99999" fails as BadPort.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::unexpected(AddressTextError::NotHostPort);
  std::string_view host = text.substr(0, colon);
  const auto port = parse_port(text.substr(colon + 1));
  if (!port) return std::unexpected(AddressTextError::BadPort);
  // Brackets must come as a pair: "[::1" fails, and "[]" fails on the empty-host check below.
  if (host.starts_with('[') || host.ends_with(']')) {
    if (host.size() < 2 || !host.starts_with('[') || !host.ends_with(']')) {
      return std::unexpected(AddressTextError::NotHostPort);
    }
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return std::unexpected(AddressTextError::NotHostPort);
  return HostPort{std::string(host), *port};
}

}  // namespace zenthor::platform
