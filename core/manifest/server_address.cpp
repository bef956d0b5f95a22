// The game server address the game is told to connect to: "host:port" with an IP literal or a
// plain DNS host name, nothing that could smuggle more into the game's command line.

#include <string_view>

#include "core/manifest/ip_literal.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/manifest/uri.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kMaxHostNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool is_host_name(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostNameLength) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!text::is_ascii_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// 1 to 65535 from the port's digits (leading zeros allowed, as the URI syntax has them).
bool is_nonzero_port(std::string_view digits) {
  if (digits.empty()) return false;
  unsigned long value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return false;
  }
  return value != 0;
}

}  // namespace

Status check_server_address(std::string_view address) {
  if (text::contains_white_space(address) || text::contains_control(address) ||
      address.find_first_of("\"/@\\+;") != std::string_view::npos) {
    return fail("invalid game server address");
  }
  const auto authority = address.empty() ? std::nullopt : uri::parse_authority(address);
  if (!authority) return fail("game server must be host:port");
  if (authority->host.empty() || !authority->port || !is_nonzero_port(*authority->port)) {
    return fail("game server must include a nonzero port");
  }
  const std::string_view host = authority->bare_host();
  if (ip::parse_ipv4(host) || (authority->bracketed && ip::parse_ipv6(host))) return {};
  if (authority->bracketed || !is_host_name(host)) return fail("invalid game server hostname");
  return {};
}

}  // namespace zenthor
