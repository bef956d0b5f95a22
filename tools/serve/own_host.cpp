#include "tools/serve/own_host.hpp"

#include <algorithm>
#include <string>

namespace zenthor::cli {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool names_this_server(std::string_view host, int port) {
  const std::string with_port = ":" + std::to_string(port);
  // Only this port's suffix is removed, so "localhost:8080" fails when listening on 28980.
  if (host.ends_with(with_port)) host.remove_suffix(with_port.size());
  constexpr std::string_view kLocalhost = "localhost";
  return host == "127.0.0.1" ||
         std::equal(host.begin(), host.end(), kLocalhost.begin(), kLocalhost.end(),
                    [](char a, char b) { return ascii_lower(a) == b; });
}

}  // namespace zenthor::cli
