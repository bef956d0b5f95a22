#include "core/manifest/uri.hpp"

#include <cstddef>

#include "core/manifest/ip_literal.hpp"
#include "core/manifest/text_classes.hpp"

namespace zenthor::uri {

namespace {

bool is_unreserved(char c) {
  return text::is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_sub_delim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or a valid
// percent-encoded byte.
bool all_uri_chars(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !text::is_hex_digit(text[i + 1]) ||
          !text::is_hex_digit(text[i + 2])) {
        return false;
      }
      i += 2;
      continue;
    }
    if (is_unreserved(c) || is_sub_delim(c) || extra.find(c) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !text::is_ascii_alpha(scheme.front())) return false;
  for (char c : scheme) {
    if (!text::is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool valid_ip_future(std::string_view text) {
  if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot < 2 || dot + 1 >= text.size()) return false;
  for (std::size_t i = 1; i < dot; ++i) {
    if (!text::is_hex_digit(text[i])) return false;
  }
  for (char c : text.substr(dot + 1)) {
    if (!is_unreserved(c) && !is_sub_delim(c) && c != ':') return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!text::is_ascii_digit(c)) return false;
  }
  return true;
}

}  // namespace

std::string_view Authority::bare_host() const {
  if (bracketed) return host.substr(1, host.size() - 2);
  return host;
}

std::optional<Authority> parse_authority(std::string_view text) {
  Authority authority;
  authority.text = text;
  std::string_view rest = text;
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    const std::string_view userinfo = rest.substr(0, at);
    if (!all_uri_chars(userinfo, ":")) return std::nullopt;
    authority.userinfo = userinfo;
    rest = rest.substr(at + 1);
  }
  std::string_view after_host;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view literal = rest.substr(1, close - 1);
    if (!ip::parse_ipv6(literal) && !valid_ip_future(literal)) return std::nullopt;
    authority.host = rest.substr(0, close + 1);
    authority.bracketed = true;
    after_host = rest.substr(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    authority.host = rest.substr(0, colon);
    if (!all_uri_chars(authority.host, "")) return std::nullopt;
    after_host = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
  }
  if (!after_host.empty()) {
    if (after_host.front() != ':') return std::nullopt;
    const std::string_view port = after_host.substr(1);
    if (!all_digits(port)) return std::nullopt;
    authority.port = port;
  }
  return authority;
}

std::optional<Uri> parse_uri(std::string_view text) {
  Uri uri;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  uri.scheme = text.substr(0, colon);
  if (!valid_scheme(uri.scheme)) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);

  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    uri.fragment = rest.substr(hash + 1);
    if (!all_uri_chars(*uri.fragment, ":@/?")) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    uri.query = rest.substr(question + 1);
    if (!all_uri_chars(*uri.query, ":@/?")) return std::nullopt;
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    const std::size_t slash = rest.find('/');
    const auto authority = parse_authority(rest.substr(0, slash));
    if (!authority) return std::nullopt;
    uri.authority = authority;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!all_uri_chars(rest, ":@/")) return std::nullopt;
  uri.path = rest;
  return uri;
}

}  // namespace zenthor::uri
