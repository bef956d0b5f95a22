/*
 * Computes SHA-256 through the loaded cryptography library. start makes a digest context and owns
 * it in NativeDigest. update then feeds bytes and finish reads the result. The context is freed
 * when the Sha256 object is destroyed.
 */
#include "core/platform/sha256.hpp"

#include "core/platform/posix/crypto_library.hpp"

namespace zenthor::platform {

struct NativeDigest {
  NativeDigest(const CryptoLibrary& functions, EVP_MD_CTX* owned)
      : crypto(functions), context(owned) {}
  NativeDigest(const NativeDigest&) = delete;
  NativeDigest& operator=(const NativeDigest&) = delete;
  ~NativeDigest() { crypto.md_ctx_free(context); }
  const CryptoLibrary& crypto;
  EVP_MD_CTX* context;
};

std::expected<Sha256, std::string> Sha256::start() {
  const auto& crypto = crypto_library();
  if (!crypto) return std::unexpected(crypto.error());
  EVP_MD_CTX* context = crypto->md_ctx_new();
  if (context == nullptr) return std::unexpected("no digest context");
  // Owned before the init call, so the context is freed when the init fails and the function
  // returns early.
  auto native = std::make_unique<NativeDigest>(*crypto, context);
  if (crypto->digest_init(context, crypto->sha256(), nullptr) != 1) {
    return std::unexpected("SHA-256 cannot start");
  }
  return Sha256(std::move(native));
}

Sha256::Sha256(std::unique_ptr<NativeDigest> native) : native_(std::move(native)) {}
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;
Sha256::~Sha256() = default;

bool Sha256::update(std::span<const std::byte> bytes) {
  return native_->crypto.digest_update(native_->context, bytes.data(), bytes.size()) == 1;
}

std::expected<Sha256::Digest, std::string> Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  // Any length other than the Digest array's size is treated as a failure, so a wrong digest type
  // never passes as SHA-256.
  if (native_->crypto.digest_final(native_->context, digest.data(), &length) != 1 ||
      length != digest.size()) {
    return std::unexpected("SHA-256 finish failed");
  }
  return digest;
}

}  // namespace zenthor::platform
