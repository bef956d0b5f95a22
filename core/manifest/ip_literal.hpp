#pragma once

// IP address literals as URIs write them: IPv4 in dotted decimal (four numbers 0-255 without
// leading zeros) and IPv6 in its text form (groups of 1-4 hex digits, one "::", an IPv4 tail).
// Zone identifiers are not part of a literal.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zenthor::ip {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

std::optional<Ipv4> parse_ipv4(std::string_view text);
std::optional<Ipv6> parse_ipv6(std::string_view text);

// True when a host name ends in a number: its last label (after any trailing dots) is all
// decimal digits, or "0x"/"0X" followed by hex digits. Network libraries read such a name as an
// IPv4 address in one of the old short, octal or hex forms ("127.1", "2130706433", "0x7f000001",
// "127.000.000.001"), never as a name to look up.
bool ends_in_number(std::string_view host);

}  // namespace zenthor::ip
