// Windows build: the test certificates are made by openssl on the Linux side of Wine (the
// Windows test programs have no OpenSSL).

#include "tests/support/linux_side_tls.hpp"
#include "tests/support/test_ca.hpp"

namespace zenthor::test {

namespace {

TestCertificates make_certificates() {
  LinuxSideTls helper;
  helper.start("certificates");
  helper.wait_for("ready");
  TestCertificates certs;
  certs.ca_pem = helper.wait_for("ca.pem");
  certs.server_cert_pem = helper.wait_for("server.pem");
  certs.server_key_pem = helper.wait_for("server.key");
  return certs;
}

}  // namespace

const TestCertificates& test_certificates() {
  static const TestCertificates certs = make_certificates();
  return certs;
}

}  // namespace zenthor::test
