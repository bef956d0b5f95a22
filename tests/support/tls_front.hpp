#pragma once

// How an HTTPS test server gets its TLS, which differs by system: on Linux httplib's own TLS
// server (OpenSSL) speaks it; the Windows build has no OpenSSL, so it serves plain HTTP and a
// relay on the Linux side of Wine (tests/support/tls_relay.py) ends TLS in front of it.

#include <httplib.h>

#include <memory>

namespace zenthor::test {

class TlsFront {
 public:
  virtual ~TlsFront() = default;
  // The port clients connect to for TLS.
  virtual int port() const = 0;
};

// The server object of a test server: one that speaks TLS itself where the system can.
std::unique_ptr<httplib::Server> make_test_server(bool https);
// What stands in front of a server made by make_test_server() that listens on `server_port`:
// nothing for plain HTTP or when the server speaks TLS itself. Throws when it cannot start.
std::unique_ptr<TlsFront> make_tls_front(bool https, int server_port);

}  // namespace zenthor::test
