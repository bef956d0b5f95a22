/*
 * Converts between SocketAddress and the system's sockaddr structures for both Winsock and POSIX
 * sockets, and formats addresses as text. to_raw fills a sockaddr_storage and records the length
 * of the family's structure, which calls such as bind and sendto take with it. from_raw copies a
 * sockaddr back into a SocketAddress for IPv4 and IPv6 only. SocketAddress keeps ports in host
 * byte order, and htons and ntohs convert them here.
 */
#include "core/platform/socket_raw.hpp"

#if !defined(_WIN32)
#include <arpa/inet.h>
#endif

#include <array>
#include <cstring>
#include <string>

namespace zenthor::platform {

RawAddress to_raw(const SocketAddress& address) {
  // RawAddress value-initialises its storage, so the fields not set below, such as sin6_flowinfo,
  // stay zero.
  RawAddress raw;
  const auto ip = address.ip_bytes();
  if (address.is_ipv6()) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(raw.storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port());
    in6.sin6_scope_id = address.scope_id();
    std::memcpy(&in6.sin6_addr, ip.data(), ip.size());
    raw.length = sizeof(sockaddr_in6);
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(raw.storage);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(address.port());
    std::memcpy(&in4.sin_addr, ip.data(), ip.size());
    raw.length = sizeof(sockaddr_in);
  }
  return raw;
}

std::optional<SocketAddress> from_raw(const sockaddr* raw) {
  if (raw->sa_family == AF_INET) {
    sockaddr_in in4{};
    // Copying into a local structure avoids reading through a differently typed, possibly
    // misaligned pointer. `raw` must point at memory at least as large as the family's structure.
    std::memcpy(&in4, raw, sizeof in4);
    std::array<std::uint8_t, 4> ip{};
    std::memcpy(ip.data(), &in4.sin_addr, ip.size());
    return SocketAddress::ipv4(ip, ntohs(in4.sin_port));
  }
  if (raw->sa_family == AF_INET6) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, raw, sizeof in6);
    std::array<std::uint8_t, 16> ip{};
    std::memcpy(ip.data(), &in6.sin6_addr, ip.size());
    return SocketAddress::ipv6(ip, ntohs(in6.sin6_port), in6.sin6_scope_id);
  }
  return std::nullopt;
}

std::string SocketAddress::to_string() const {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(ipv6_ ? AF_INET6 : AF_INET, ip_.data(), text, sizeof text);
  // Appended piece by piece: GCC 12's optimiser takes `"[" + std::string` for an overlapping copy
  // (a false -Wrestrict) in release builds.
  std::string address;
  if (ipv6_) address += '[';
  address += text;
  if (ipv6_) address += ']';
  address += ':';
  address += std::to_string(port_);
  return address;
}

// Works like to_string, except that it returns the address text and the port separately. It
// returns nothing for families other than IPv4 and IPv6.
std::optional<StreamEndpoint> describe_endpoint(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  StreamEndpoint described;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    described.port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    described.port = ntohs(v6.sin6_port);
  } else {
    return std::nullopt;
  }
  described.ip = text;
  return described;
}

}  // namespace zenthor::platform
