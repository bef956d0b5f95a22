#pragma once

// OpenSSL's functions as this program uses them beside the platform layer's digests and
// signatures: extra trusted certificates for the HTTP client on Linux, taken from libcrypto and
// libssl when first needed (see core/platform/shared_library.hpp for why they are not loaded at
// start).

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/foundation/error.hpp"

namespace zenthor {

struct OpenSslLibrary {
  decltype(&BIO_new_mem_buf) bio_new_mem_buf = nullptr;
  decltype(&BIO_free) bio_free = nullptr;
  decltype(&PEM_read_bio_X509) pem_read_bio_x509 = nullptr;
  decltype(&X509_free) x509_free = nullptr;
  decltype(&X509_STORE_add_cert) x509_store_add_cert = nullptr;
  decltype(&SSL_CTX_get_cert_store) ssl_ctx_get_cert_store = nullptr;
};

// Loads libcrypto and libssl, once per process; every call returns the same table, or the
// same error when the libraries cannot be used.
Result<const OpenSslLibrary*> openssl_library();

}  // namespace zenthor
