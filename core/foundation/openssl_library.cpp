/*
 * Loads the system cryptography and SSL libraries once, binds the certificate-store functions the
 * program calls into an OpenSslLibrary, and hands every caller a pointer to that one cached table,
 * or the error from loading it.
 */
#include "core/foundation/openssl_library.hpp"

#include "core/platform/shared_library.hpp"

namespace zenthor {

namespace {

Result<OpenSslLibrary> load() {
  auto crypto = platform::load_system_library(platform::SystemLibrary::Crypto);
  if (!crypto) return fail(Error(crypto.error()).context("load the cryptography library"));
  auto ssl = platform::load_system_library(platform::SystemLibrary::Ssl);
  if (!ssl) return fail(Error(ssl.error()).context("load the cryptography library"));

  OpenSslLibrary openssl;
  // The && chain stops at the first missing function, so one that is not found leaves the rest
  // unbound and the whole load fails.
  const bool complete = crypto->bind("BIO_new_mem_buf", openssl.bio_new_mem_buf) &&
                        crypto->bind("BIO_free", openssl.bio_free) &&
                        crypto->bind("PEM_read_bio_X509", openssl.pem_read_bio_x509) &&
                        crypto->bind("X509_free", openssl.x509_free) &&
                        crypto->bind("X509_STORE_add_cert", openssl.x509_store_add_cert) &&
                        ssl->bind("SSL_CTX_get_cert_store", openssl.ssl_ctx_get_cert_store);
  if (!complete) {
    return fail(Error(crypto->file_name() + " or " + ssl->file_name() +
                      " lacks functions this program needs")
                    .context("load the cryptography library"));
  }
  return openssl;
}

}  // namespace

Result<const OpenSslLibrary*> openssl_library() {
  // Initialised once on the first call; a failed load is kept too, so later calls return the same
  // error without retrying.
  static const Result<OpenSslLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace zenthor
