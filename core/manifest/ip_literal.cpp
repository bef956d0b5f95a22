/*
 * Parses IP literals into byte arrays and tells whether a host name ends in a number. parse_ipv4
 * reads four dot-separated decimal numbers strictly. parse_ipv6 splits the text at its one allowed
 * "::" and parses each side with parse_groups, where only the right side, or the whole text when
 * there is no "::", may end in an IPv4 tail. It then writes the left groups from the front and the
 * right groups from the back, leaving zero bytes between them.
 */
#include "core/manifest/ip_literal.hpp"

#include <cstddef>
#include <vector>

#include "core/manifest/text_classes.hpp"

namespace zenthor::ip {

namespace {

// Callers check is_hex_digit first, so any character that reaches the last line is an upper-case
// hex letter.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Splits at ':' (an empty text gives one empty piece).
std::vector<std::string_view> split_colons(std::string_view text) {
  // For example, "1:2:" gives "1", "2" and "", and parse_groups then refuses the empty piece.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
}

// Parses the groups of one side of "::" into 16-bit values; the last group of the address may
// be an IPv4 tail (two values).
bool parse_groups(std::string_view side, bool may_end_in_ipv4, std::vector<std::uint16_t>& out) {
  // An empty side holds no groups, as on the left of "::1". A whole text without "::" that is
  // empty then fails the count of eight.
  if (side.empty()) return true;
  const std::vector<std::string_view> pieces = split_colons(side);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (may_end_in_ipv4 && i + 1 == pieces.size() && piece.find('.') != std::string_view::npos) {
      const auto v4 = parse_ipv4(piece);
      if (!v4) return false;
      out.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
      out.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
      continue;
    }
    // At most four hex digits keeps each group within 16 bits.
    if (piece.empty() || piece.size() > 4) return false;
    std::uint16_t value = 0;
    for (char c : piece) {
      if (!text::is_hex_digit(c)) return false;
      value = static_cast<std::uint16_t>((value << 4) | hex_value(c));
    }
    out.push_back(value);
  }
  return true;
}

}  // namespace

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  Ipv4 address{};
  std::size_t pos = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    // The loop stops after three digits, so "1234" leaves "4" where a dot is expected and is
    // refused.
    while (pos < text.size() && text::is_ascii_digit(text[pos]) && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    // "0" is accepted but "01" is refused for its leading zero, and "256" fails the range check.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    address[part] = static_cast<std::uint8_t>(value);
  }
  // Text left after the fourth number, as in "1.2.3.4.5", refuses the whole literal.
  if (pos != text.size()) return std::nullopt;
  return address;
}

bool ends_in_number(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  std::string_view label = dot == std::string_view::npos ? host : host.substr(dot + 1);
  // A host that is empty or only dots leaves no label to judge.
  if (label.empty()) return false;
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    // With the prefix removed, a bare "0x" leaves no digits to check and counts as a number.
    label.remove_prefix(2);
    for (char c : label) {
      if (!text::is_hex_digit(c)) return false;
    }
    return true;
  }
  for (char c : label) {
    if (!text::is_ascii_digit(c)) return false;
  }
  return true;
}

std::optional<Ipv6> parse_ipv6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    if (!parse_groups(text, true, head) || head.size() != 8) return std::nullopt;
  } else {
    const std::string_view left = text.substr(0, gap);
    const std::string_view right = text.substr(gap + 2);
    // A second "::" is refused, since the length it stands for could not be known.
    if (right.find("::") != std::string_view::npos) return std::nullopt;
    if (!parse_groups(left, false, head) || !parse_groups(right, true, tail)) return std::nullopt;
    // "::" stands for at least one zero group, so at most seven groups can be written out.
    if (head.size() + tail.size() > 7) return std::nullopt;
  }
  Ipv6 address{};
  std::size_t index = 0;
  for (std::uint16_t group : head) {
    address[index++] = static_cast<std::uint8_t>(group >> 8);
    address[index++] = static_cast<std::uint8_t>(group & 0xFF);
  }
  // The tail groups end at byte 16, so two tail groups start at byte 12. Without "::" the tail is
  // empty and this comes to 16.
  index = 16 - tail.size() * 2;
  for (std::uint16_t group : tail) {
    address[index++] = static_cast<std::uint8_t>(group >> 8);
    address[index++] = static_cast<std::uint8_t>(group & 0xFF);
  }
  return address;
}

}  // namespace zenthor::ip
