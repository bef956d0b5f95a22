// Trust for a libcurl built on OpenSSL: curl checks servers against the system's roots itself;
// extra certificates are read with libcrypto and added to the store of each TLS context it makes.

#include <vector>

#include "core/foundation/openssl_library.hpp"
#include "core/manifest/curl_trust.hpp"

namespace zenthor {

struct CurlTrust::Certificates {
  const OpenSslLibrary* openssl = nullptr;
  std::vector<X509*> certs;

  Certificates() = default;
  Certificates(const Certificates&) = delete;
  Certificates& operator=(const Certificates&) = delete;
  ~Certificates() {
    for (X509* cert : certs) openssl->x509_free(cert);
  }

  static CURLcode add_to_context(CURL*, void* ssl_ctx, void* user) {
    const auto* self = static_cast<const Certificates*>(user);
    X509_STORE* store = self->openssl->ssl_ctx_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    for (X509* cert : self->certs) self->openssl->x509_store_add_cert(store, cert);
    return CURLE_OK;
  }
};

Result<CurlTrust> CurlTrust::make(std::string_view pem) {
  if (pem.empty()) return CurlTrust(nullptr);
  auto library = openssl_library();
  if (!library) return fail(std::move(library).error());
  auto certificates = std::make_unique<Certificates>();
  certificates->openssl = *library;
  const OpenSslLibrary& openssl = **library;
  BIO* bio = openssl.bio_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (bio != nullptr) {
    X509* cert = openssl.pem_read_bio_x509(bio, nullptr, nullptr, nullptr);
    if (cert == nullptr) break;
    certificates->certs.push_back(cert);
  }
  openssl.bio_free(bio);
  if (certificates->certs.empty()) return fail("the extra CA certificates cannot be read");
  return CurlTrust(std::move(certificates));
}

CurlTrust::CurlTrust(std::unique_ptr<Certificates> certificates)
    : certificates_(std::move(certificates)) {}
CurlTrust::CurlTrust(CurlTrust&&) noexcept = default;
CurlTrust& CurlTrust::operator=(CurlTrust&&) noexcept = default;
CurlTrust::~CurlTrust() = default;

void CurlTrust::apply(const CurlLibrary& curl, CURL* easy) const {
  if (!certificates_) return;
  curl.easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Certificates::add_to_context);
  curl.easy_setopt(easy, CURLOPT_SSL_CTX_DATA, certificates_.get());
}

Status CurlTrust::check_connection(const CurlLibrary&, CURL*, std::string_view) const {
  return {};  // OpenSSL checked the server during the handshake
}

}  // namespace zenthor
