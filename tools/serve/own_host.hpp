#pragma once

// Which requests a server on 127.0.0.1 answers. A web page can point a name of its own at
// 127.0.0.1 (DNS rebinding) and then read, as that name, whatever answers there; its requests
// still carry its own name in the Host header. So a request is answered only when it names this
// server itself.

#include <string_view>

namespace zenthor::cli {

// True when `host` (a Host header's value) is "localhost" (any case) or "127.0.0.1", alone or
// followed by ":{port}" with the port this server listens on.
bool names_this_server(std::string_view host, int port);

}  // namespace zenthor::cli
