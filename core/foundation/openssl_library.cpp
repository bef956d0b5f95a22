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
  const bool complete = crypto->bind("EVP_MD_CTX_new", openssl.md_ctx_new) &&
                        crypto->bind("EVP_MD_CTX_free", openssl.md_ctx_free) &&
                        crypto->bind("EVP_sha256", openssl.sha256) &&
                        crypto->bind("EVP_DigestInit_ex", openssl.digest_init) &&
                        crypto->bind("EVP_DigestUpdate", openssl.digest_update) &&
                        crypto->bind("EVP_DigestFinal_ex", openssl.digest_final) &&
                        crypto->bind("BIO_new_mem_buf", openssl.bio_new_mem_buf) &&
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

Result<OpenSslSigning> load_signing() {
  auto crypto = platform::load_system_library(platform::SystemLibrary::Crypto);
  if (!crypto) return fail(Error(crypto.error()).context("load the cryptography library"));
  OpenSslSigning signing;
  const bool complete =
      crypto->bind("EVP_PKEY_Q_keygen", signing.pkey_q_keygen) &&
      crypto->bind("EVP_PKEY_free", signing.pkey_free) &&
      crypto->bind("d2i_PUBKEY", signing.d2i_pubkey) &&
      crypto->bind("i2d_PUBKEY", signing.i2d_pubkey) &&
      crypto->bind("PEM_read_bio_PrivateKey", signing.pem_read_bio_private_key) &&
      crypto->bind("PEM_write_bio_PKCS8PrivateKey", signing.pem_write_bio_pkcs8_private_key) &&
      crypto->bind("BIO_new", signing.bio_new) && crypto->bind("BIO_s_mem", signing.bio_s_mem) &&
      crypto->bind("BIO_ctrl", signing.bio_ctrl) &&
      crypto->bind("EVP_DigestSignInit", signing.digest_sign_init) &&
      crypto->bind("EVP_DigestSign", signing.digest_sign) &&
      crypto->bind("EVP_DigestVerifyInit", signing.digest_verify_init) &&
      crypto->bind("EVP_DigestVerify", signing.digest_verify);
  if (!complete) {
    return fail(Error(crypto->file_name() + " lacks the signing functions this program needs")
                    .context("load the cryptography library"));
  }
  return signing;
}

}  // namespace

Result<const OpenSslSigning*> openssl_signing() {
  static const Result<OpenSslSigning> loaded = load_signing();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

Result<const OpenSslLibrary*> openssl_library() {
  static const Result<OpenSslLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace zenthor
