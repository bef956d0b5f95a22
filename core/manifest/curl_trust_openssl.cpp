// Trust for a libcurl built on OpenSSL: curl checks servers against the system's roots itself;
// extra certificates are read with libcrypto and added to the store of each TLS context it makes.

#include <vector>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/manifest/curl_trust.hpp"
#include "core/platform/shared_library.hpp"

#define ZENTHOR_TRUST_FUNCTIONS(X)            \
  X(bio_new_mem_buf, BIO_new_mem_buf)         \
  X(bio_free, BIO_free)                       \
  X(pem_read_bio_x509, PEM_read_bio_X509)     \
  X(x509_free, X509_free)                     \
  X(x509_store_add_cert, X509_STORE_add_cert) \
  X(ssl_ctx_get_cert_store, SSL_CTX_get_cert_store)

namespace zenthor {

// What adding certificates takes from libcrypto and libssl, loaded with the first profile that
// has any (the libraries curl itself runs on, so the certificates fit its TLS contexts). Outside
// the anonymous namespace: CurlTrust::Certificates holds it.
struct OpenSslLibrary {
  ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_TRUST_FUNCTIONS)
};

namespace {

// Once per process; every call returns the same table, or the same error.
Result<const OpenSslLibrary*> openssl_library() {
  static const auto bound = platform::bind_functions<OpenSslLibrary>(
      {platform::SystemLibrary::Crypto, platform::SystemLibrary::Ssl});
  if (!bound) return fail(Error(bound.error()).context("load the cryptography library"));
  return &*bound;
}

}  // namespace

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
