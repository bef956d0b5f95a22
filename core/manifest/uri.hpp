#pragma once

// A small parser for the generic URI syntax (scheme, authority, path, query, fragment) and for
// a bare authority (host and port). It checks the grammar only: every character must be one a
// URI may hold, percent signs start two hex digits, an IP literal in brackets is a valid IPv6
// address (or the "v" future form), and a port is all digits. Nothing is decoded or normalised.

#include <optional>
#include <string_view>

namespace zenthor::uri {

struct Authority {
  std::string_view text;  // the whole authority as written
  std::optional<std::string_view> userinfo;
  std::string_view host;  // as written, IPv6 brackets included
  bool bracketed = false;
  std::optional<std::string_view> port;  // the digits after ":", possibly empty

  // The host with the brackets of an IP literal removed.
  std::string_view bare_host() const;
};

struct Uri {
  std::string_view scheme;
  std::optional<Authority> authority;  // present when the text after "scheme:" starts with "//"
  std::string_view path;
  std::optional<std::string_view> query;     // after "?", possibly empty
  std::optional<std::string_view> fragment;  // after "#", possibly empty
};

// An absolute URI: "scheme:" followed by the rest. Nothing when the text breaks the grammar.
std::optional<Uri> parse_uri(std::string_view text);

// An authority alone: [userinfo "@"] host [":" port].
std::optional<Authority> parse_authority(std::string_view text);

}  // namespace zenthor::uri
