#pragma once

#include <string>

namespace zenthor::test {

// A certificate authority made for this test run and a server certificate it signed for the
// loopback names (127.0.0.1, ::1, localhost). Nothing is trusted by the system: a client trusts
// the server only when it is handed `ca_pem` explicitly.
struct TestCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
};

// Made on first use and shared by the whole test process (key generation is the slow part).
const TestCertificates& test_certificates();

}  // namespace zenthor::test
