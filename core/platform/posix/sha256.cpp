#include "core/platform/sha256.hpp"

#include <openssl/evp.h>

#include "core/platform/shared_library.hpp"

namespace zenthor::platform {

// libcrypto's digest functions (outside the anonymous namespace: NativeDigest holds them).
struct EvpDigest {
  decltype(&EVP_MD_CTX_new) context_new = nullptr;
  decltype(&EVP_MD_CTX_free) context_free = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;
};

namespace {

// libcrypto's digest functions, bound once per process; the same error every time after a
// failure.
const std::expected<EvpDigest, std::string>& evp() {
  static const std::expected<EvpDigest, std::string> bound =
      []() -> std::expected<EvpDigest, std::string> {
    auto crypto = load_system_library(SystemLibrary::Crypto);
    if (!crypto) return std::unexpected(crypto.error());
    EvpDigest functions;
    if (!crypto->bind("EVP_MD_CTX_new", functions.context_new) ||
        !crypto->bind("EVP_MD_CTX_free", functions.context_free) ||
        !crypto->bind("EVP_sha256", functions.sha256) ||
        !crypto->bind("EVP_DigestInit_ex", functions.init) ||
        !crypto->bind("EVP_DigestUpdate", functions.update) ||
        !crypto->bind("EVP_DigestFinal_ex", functions.final)) {
      return std::unexpected(crypto->file_name() + " lacks the digest functions");
    }
    return functions;
  }();
  return bound;
}

}  // namespace

struct NativeDigest {
  NativeDigest(const EvpDigest& functions, EVP_MD_CTX* owned) : evp(functions), context(owned) {}
  NativeDigest(const NativeDigest&) = delete;
  NativeDigest& operator=(const NativeDigest&) = delete;
  ~NativeDigest() { evp.context_free(context); }
  const EvpDigest& evp;
  EVP_MD_CTX* context;
};

std::expected<Sha256, std::string> Sha256::start() {
  const auto& functions = evp();
  if (!functions) return std::unexpected(functions.error());
  EVP_MD_CTX* context = functions->context_new();
  if (context == nullptr) return std::unexpected("no digest context");
  auto native = std::make_unique<NativeDigest>(*functions, context);
  if (functions->init(context, functions->sha256(), nullptr) != 1) {
    return std::unexpected("SHA-256 cannot start");
  }
  return Sha256(std::move(native));
}

Sha256::Sha256(std::unique_ptr<NativeDigest> native) : native_(std::move(native)) {}
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;
Sha256::~Sha256() = default;

bool Sha256::update(std::span<const std::byte> bytes) {
  return native_->evp.update(native_->context, bytes.data(), bytes.size()) == 1;
}

std::expected<Sha256::Digest, std::string> Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  if (native_->evp.final(native_->context, digest.data(), &length) != 1 ||
      length != digest.size()) {
    return std::unexpected("SHA-256 finish failed");
  }
  return digest;
}

}  // namespace zenthor::platform
