// Trust for a libcurl built on Schannel (see curl_trust.hpp): extra certificates as curl's CA
// blob; otherwise the system's own check of the server's certificate after the handshake.

#include <string>

#include "core/manifest/curl_trust.hpp"
#include "core/manifest/signature_encoding.hpp"
#include "core/platform/tls_server_check.hpp"

namespace zenthor {

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// Whether the text holds at least one PEM certificate whose body is base64; the system reads the
// certificates themselves when it checks a server.
bool holds_a_certificate(std::string_view pem) {
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    at += kBegin.size();
    const std::size_t end = pem.find(kEnd, at);
    if (end == std::string_view::npos) return false;
    std::string body;
    for (char c : pem.substr(at, end - at)) {
      if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body.push_back(c);
    }
    if (!body.empty() && base64_decode(body)) return true;
    at = end;
  }
  return false;
}

}  // namespace

struct CurlTrust::Certificates {
  std::string pem;
};

Result<CurlTrust> CurlTrust::make(std::string_view pem) {
  if (pem.empty()) return CurlTrust(nullptr);
  if (!holds_a_certificate(pem)) return fail("the extra CA certificates cannot be read");
  return CurlTrust(std::make_unique<Certificates>(Certificates{std::string(pem)}));
}

CurlTrust::CurlTrust(std::unique_ptr<Certificates> certificates)
    : certificates_(std::move(certificates)) {}
CurlTrust::CurlTrust(CurlTrust&&) noexcept = default;
CurlTrust& CurlTrust::operator=(CurlTrust&&) noexcept = default;
CurlTrust::~CurlTrust() = default;

void CurlTrust::apply(const CurlLibrary& curl, CURL* easy) const {
  if (!certificates_) return;
  curl_blob blob{};
  blob.data = certificates_->pem.data();
  blob.len = certificates_->pem.size();
  blob.flags = CURL_BLOB_NOCOPY;  // the text lives as long as this object
  curl.easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

Status CurlTrust::check_connection(const CurlLibrary& curl, CURL* easy,
                                   std::string_view host) const {
  // With a CA blob curl has checked the server against it.
  if (certificates_) return {};
  curl_tlssessioninfo* session = nullptr;
  if (curl.easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr) {
    return fail("the TLS session cannot be inspected");
  }
  if (session->backend == CURLSSLBACKEND_NONE || session->internals == nullptr) return {};  // HTTP
  auto trusted = platform::check_tls_server(session->internals, host);
  if (!trusted) return fail(std::move(trusted).error());
  return {};
}

}  // namespace zenthor
