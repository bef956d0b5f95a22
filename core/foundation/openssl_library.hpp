#pragma once

// OpenSSL's functions as this program uses them (SHA-256 digests; extra trusted certificates
// for the HTTP client), taken from libcrypto and libssl when first needed (see
// core/platform/shared_library.hpp for why they are not loaded at start).

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/foundation/error.hpp"

namespace zenthor {

struct OpenSslLibrary {
  // Digests.
  decltype(&EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&EVP_DigestUpdate) digest_update = nullptr;
  decltype(&EVP_DigestFinal_ex) digest_final = nullptr;
  // Certificates.
  decltype(&BIO_new_mem_buf) bio_new_mem_buf = nullptr;
  decltype(&BIO_free) bio_free = nullptr;
  decltype(&PEM_read_bio_X509) pem_read_bio_x509 = nullptr;
  decltype(&X509_free) x509_free = nullptr;
  decltype(&X509_STORE_add_cert) x509_store_add_cert = nullptr;
  decltype(&SSL_CTX_get_cert_store) ssl_ctx_get_cert_store = nullptr;
};

// What signing and checking file lists needs (ECDSA P-256 keys, signatures, PEM key files),
// bound apart so that a libcrypto lacking it still hashes.
struct OpenSslSigning {
  decltype(&EVP_PKEY_Q_keygen) pkey_q_keygen = nullptr;
  decltype(&EVP_PKEY_free) pkey_free = nullptr;
  decltype(&d2i_PUBKEY) d2i_pubkey = nullptr;
  decltype(&i2d_PUBKEY) i2d_pubkey = nullptr;
  decltype(&PEM_read_bio_PrivateKey) pem_read_bio_private_key = nullptr;
  decltype(&PEM_write_bio_PKCS8PrivateKey) pem_write_bio_pkcs8_private_key = nullptr;
  decltype(&BIO_new) bio_new = nullptr;
  decltype(&BIO_s_mem) bio_s_mem = nullptr;
  decltype(&BIO_ctrl) bio_ctrl = nullptr;
  decltype(&EVP_DigestSignInit) digest_sign_init = nullptr;
  decltype(&EVP_DigestSign) digest_sign = nullptr;
  decltype(&EVP_DigestVerifyInit) digest_verify_init = nullptr;
  decltype(&EVP_DigestVerify) digest_verify = nullptr;
};

// Loads libcrypto and libssl, once per process; every call returns the same table, or the
// same error when the libraries cannot be used.
Result<const OpenSslLibrary*> openssl_library();
// The signing functions, loaded once per process after openssl_library().
Result<const OpenSslSigning*> openssl_signing();

}  // namespace zenthor
