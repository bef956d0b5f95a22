// Linux: httplib's TLS server with the test certificate; nothing stands in front of it.

#include <stdexcept>

#include <openssl/pem.h>

#include "tests/support/test_ca.hpp"
#include "tests/support/tls_front.hpp"

namespace zenthor::test {

namespace {

std::unique_ptr<httplib::Server> make_tls_server() {
  const TestCertificates& certs = test_certificates();
  // Read-only memory BIOs over the PEM text. Both are freed as soon as the certificate and key are
  // parsed.
  BIO* cert_bio =
      BIO_new_mem_buf(certs.server_cert_pem.data(), static_cast<int>(certs.server_cert_pem.size()));
  BIO* key_bio =
      BIO_new_mem_buf(certs.server_key_pem.data(), static_cast<int>(certs.server_key_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  // A null from either parse means the PEM text did not load.
  if (cert == nullptr || key == nullptr) throw std::runtime_error("test server certificate");
  // The server context takes its own references.
  auto server = std::make_unique<httplib::SSLServer>(cert, key);
  // Freed only after the server is built, so its context can take its references first.
  X509_free(cert);
  EVP_PKEY_free(key);
  // is_valid() is false when the server's TLS context could not be set up.
  if (!server->is_valid()) throw std::runtime_error("test TLS server is not valid");
  return server;
}

}  // namespace

std::unique_ptr<httplib::Server> make_test_server(bool https) {
  return https ? make_tls_server() : std::make_unique<httplib::Server>();
}

// Nothing stands in front on Linux, because the TLS server from make_test_server() answers clients
// directly.
std::unique_ptr<TlsFront> make_tls_front(bool, int) { return nullptr; }

}  // namespace zenthor::test
