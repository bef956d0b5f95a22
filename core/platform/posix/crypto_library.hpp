#pragma once

// libcrypto's functions as the platform layer uses them on Linux: SHA-256 digests (sha256.cpp)
// and P-256 signatures (p256_ecdsa.cpp), bound when first needed (see shared_library.hpp).

#include <expected>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "core/platform/shared_library.hpp"

#define ZENTHOR_CRYPTO_FUNCTIONS(X)           \
  X(md_ctx_new, EVP_MD_CTX_new)               \
  X(md_ctx_free, EVP_MD_CTX_free)             \
  X(sha256, EVP_sha256)                       \
  X(digest_init, EVP_DigestInit_ex)           \
  X(digest_update, EVP_DigestUpdate)          \
  X(digest_final, EVP_DigestFinal_ex)         \
  X(pkey_q_keygen, EVP_PKEY_Q_keygen)         \
  X(pkey_free, EVP_PKEY_free)                 \
  X(d2i_pubkey, d2i_PUBKEY)                   \
  X(i2d_pubkey, i2d_PUBKEY)                   \
  X(d2i_auto_private_key, d2i_AutoPrivateKey) \
  X(pkey_to_pkcs8, EVP_PKEY2PKCS8)            \
  X(i2d_pkcs8, i2d_PKCS8_PRIV_KEY_INFO)       \
  X(pkcs8_free, PKCS8_PRIV_KEY_INFO_free)     \
  X(digest_sign_init, EVP_DigestSignInit)     \
  X(digest_sign, EVP_DigestSign)              \
  X(digest_verify_init, EVP_DigestVerifyInit) \
  X(digest_verify, EVP_DigestVerify)

namespace zenthor::platform {

struct CryptoLibrary {
  ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_CRYPTO_FUNCTIONS)
};

// Loads libcrypto once per process; every call returns the same table, or the same error.
const std::expected<CryptoLibrary, std::string>& crypto_library();

}  // namespace zenthor::platform
