// Windows build: the server speaks plain HTTP on loopback and the Linux side's relay ends TLS in
// front of it with the test certificate.

#include <stdexcept>

#include "tests/support/linux_side_tls.hpp"
#include "tests/support/test_ca.hpp"
#include "tests/support/tls_front.hpp"

namespace zenthor::test {

namespace {

class TlsRelay final : public TlsFront {
 public:
  explicit TlsRelay(int server_port) {
    const TestCertificates& certs = test_certificates();
    helper_.write("server.pem", certs.server_cert_pem);
    helper_.write("server.key", certs.server_key_pem);
    helper_.start("relay", {std::to_string(server_port)});
    port_ = std::stoi(helper_.wait_for("port"));
  }

  ~TlsRelay() override {
    // The relay polls for this file; once it has stopped, its folder can go.
    try {
      helper_.write("stop", "");
      helper_.wait_for("stopped");
    } catch (const std::exception&) {
      // It ends by itself after its lifetime; the test's own result stands.
    }
  }

  int port() const override { return port_; }

 private:
  LinuxSideTls helper_;
  int port_ = 0;
};

}  // namespace

std::unique_ptr<httplib::Server> make_test_server(bool) {
  return std::make_unique<httplib::Server>();
}

std::unique_ptr<TlsFront> make_tls_front(bool https, int server_port) {
  if (!https) return nullptr;
  return std::make_unique<TlsRelay>(server_port);
}

}  // namespace zenthor::test
