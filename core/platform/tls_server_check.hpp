#pragma once

// The system's verdict on a TLS server, asked after the handshake where the TLS library may not
// have asked itself (Schannel under Wine accepts any certificate unless the caller checks): the
// chain up to a root the system trusts, its validity for server authentication, and the host
// name. Windows only: on Linux OpenSSL checks during the handshake.

#include <expected>
#include <string>
#include <string_view>

namespace zenthor::platform {

// `security_context` is the connection's Schannel context (a CtxtHandle*); `host` a name or an
// IP address (IPv6 without brackets). The error says why the server is not trusted.
std::expected<void, std::string> check_tls_server(void* security_context, std::string_view host);

}  // namespace zenthor::platform
