#pragma once

// Whom the HTTP client trusts for TLS, set up the way curl's TLS library takes it. Always the
// system's trusted roots; a profile may add CA certificates (a test's own CA).
//   OpenSSL (Linux)    curl checks the server against the roots it loaded; extra certificates are
//                      added to each TLS context's store.
//   Schannel (Windows) extra certificates go to curl as its CA blob, and curl then checks the
//                      server against them instead of the system's store (Schannel cannot add to
//                      it for one connection; the program itself never sets any). Without them,
//                      the system's store is asked again once the handshake is done: Schannel's
//                      own check is skipped by some implementations of it (Wine's), and a
//                      verification that may be off is not one.
// Either way verification cannot be turned off.

#include <memory>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/curl_library.hpp"

namespace zenthor {

class CurlTrust {
 public:
  // The trust of a client profile with `extra_ca_pem` (may be empty); an error when certificates
  // are given and not one of them can be read.
  static Result<CurlTrust> make(std::string_view extra_ca_pem);

  CurlTrust(CurlTrust&&) noexcept;
  CurlTrust& operator=(CurlTrust&&) noexcept;
  ~CurlTrust();

  // Sets the options the next transfer of `easy` needs; they stay valid while this object lives.
  void apply(const CurlLibrary& curl, CURL* easy) const;
  // Once a connection is up (and before a request goes out on it): an error when the server at
  // `host` (an IPv6 address without brackets) must not be trusted.
  Status check_connection(const CurlLibrary& curl, CURL* easy, std::string_view host) const;

 private:
  struct Certificates;
  explicit CurlTrust(std::unique_ptr<Certificates> certificates);
  std::unique_ptr<Certificates> certificates_;
};

}  // namespace zenthor
