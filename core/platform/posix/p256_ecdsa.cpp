// P-256 ECDSA through libcrypto, loaded when first needed. Public keys cross into OpenSSL as DER
// SubjectPublicKeyInfo, which for P-256 is a fixed 26-byte header followed by the 65-byte point:
// the header is checked on the way out and added on the way in, so no other curve or point form
// ever passes.

#include "core/platform/p256_ecdsa.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/platform/ecdsa_signature_der.hpp"
#include "core/platform/posix/crypto_library.hpp"

namespace zenthor::platform {

namespace {

// Every failure here is reported as text for the caller to show.
template <typename T>
using EvpExpected = std::expected<T, std::string>;

// Compared byte for byte with each exported key and put before each imported point, so 26 + 65 =
// 91 bytes is the only DER length point_of accepts.
constexpr std::array<std::uint8_t, 26> kP256KeyHeader = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// libcrypto's functions, or why they cannot be had, said as a signature's caller shows it.
const EvpExpected<CryptoLibrary>& evp_signing() {
  // A function-local static is built once, even with several threads; a failed load is kept too,
  // so later calls get the same message without retrying.
  static const EvpExpected<CryptoLibrary> bound = []() -> EvpExpected<CryptoLibrary> {
    const auto& crypto = crypto_library();
    if (!crypto) return std::unexpected("load the cryptography library: " + crypto.error());
    return *crypto;
  }();
  return bound;
}

// The free function comes through the loaded table, so each deleter carries a pointer to it; the
// table must outlive every key.
struct EvpKeyFree {
  const CryptoLibrary* f;
  void operator()(EVP_PKEY* key) const { f->pkey_free(key); }
};
using EvpKey = std::unique_ptr<EVP_PKEY, EvpKeyFree>;

struct EvpContextFree {
  const CryptoLibrary* f;
  void operator()(EVP_MD_CTX* context) const { f->md_ctx_free(context); }
};
using EvpContext = std::unique_ptr<EVP_MD_CTX, EvpContextFree>;

// The point of a P-256 key, or nothing for any other key.
std::optional<P256Point> point_of(const CryptoLibrary& f, EVP_PKEY* key) {
  P256Point point{};
  // A null output pointer asks only for the length, so a key of any other size is turned away
  // before anything is written.
  const int length = f.i2d_pubkey(key, nullptr);
  if (length != static_cast<int>(kP256KeyHeader.size() + point.size())) return std::nullopt;
  std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
  unsigned char* out = der.data();
  // The second call writes the bytes and moves `out` forward; a different count means the key
  // changed form between the calls.
  if (f.i2d_pubkey(key, &out) != length) return std::nullopt;
  if (!std::equal(kP256KeyHeader.begin(), kP256KeyHeader.end(), der.begin())) return std::nullopt;
  std::copy(der.begin() + kP256KeyHeader.size(), der.end(), point.begin());
  return point;
}

EvpExpected<EvpKey> public_key(const CryptoLibrary& f, const P256Point& point) {
  std::vector<std::uint8_t> der(kP256KeyHeader.begin(), kP256KeyHeader.end());
  der.insert(der.end(), point.begin(), point.end());
  const unsigned char* in = der.data();
  // d2i_pubkey advances `in` past what it read; a null result means the bytes did not decode as a
  // key.
  EvpKey key(f.d2i_pubkey(nullptr, &in, static_cast<long>(der.size())), {&f});
  if (!key) return std::unexpected("not a point on the P-256 curve");
  return key;
}

EvpExpected<EvpKey> private_key(const CryptoLibrary& f, std::span<const std::uint8_t> der) {
  const unsigned char* in = der.data();
  EvpKey key(f.d2i_auto_private_key(nullptr, &in, static_cast<long>(der.size())), {&f});
  // Any private key libcrypto can read is accepted first, then point_of rejects every key whose
  // public half does not carry the P-256 header.
  if (!key || !point_of(f, key.get())) return std::unexpected("not a P-256 private key");
  return key;
}

}  // namespace

std::expected<P256KeyPair, std::string> p256_generate_key() {
  const auto& f = evp_signing();
  if (!f) return std::unexpected(f.error());
  // The key is made by name, EC on P-256, and its public point is read back through the same
  // header check as an imported key.
  EvpKey key(f->pkey_q_keygen(nullptr, nullptr, "EC", "P-256"), {&*f});
  if (!key) return std::unexpected("the key generation failed");
  auto point = point_of(*f, key.get());
  PKCS8_PRIV_KEY_INFO* info = f->pkey_to_pkcs8(key.get());
  if (!point || info == nullptr) return std::unexpected("the key cannot be written");
  P256KeyPair pair{{}, *point};
  const int length = f->i2d_pkcs8(info, nullptr);
  if (length > 0) {
    pair.private_der.resize(static_cast<std::size_t>(length));
    unsigned char* out = pair.private_der.data();
    // A short second write empties the buffer, so an empty private_der is the single sign of
    // failure checked after the info is freed.
    if (f->i2d_pkcs8(info, &out) != length) pair.private_der.clear();
  }
  // Freed before the empty check, so the failure path does not keep the PKCS#8 structure.
  f->pkcs8_free(info);
  if (pair.private_der.empty()) return std::unexpected("the key cannot be written");
  return pair;
}

std::expected<P256Point, std::string> p256_public_point(std::span<const std::uint8_t> private_der) {
  const auto& f = evp_signing();
  if (!f) return std::unexpected(f.error());
  auto key = private_key(*f, private_der);
  if (!key) return std::unexpected(key.error());
  // Dereferenced without a check because private_key already proved point_of succeeds for this
  // key.
  return *point_of(*f, key->get());
}

std::expected<P256Signature, std::string> p256_sign(std::span<const std::uint8_t> private_der,
                                                    std::string_view message) {
  const auto& f = evp_signing();
  if (!f) return std::unexpected(f.error());
  auto key = private_key(*f, private_der);
  if (!key) return std::unexpected(key.error());
  EvpContext context(f->md_ctx_new(), {&*f});
  if (!context ||
      f->digest_sign_init(context.get(), nullptr, f->sha256(), nullptr, key->get()) != 1) {
    return std::unexpected("a signature cannot start");
  }
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  std::size_t length = 0;
  // The first call with a null buffer only reports the largest signature size.
  if (f->digest_sign(context.get(), nullptr, &length, data, message.size()) != 1) {
    return std::unexpected("the signature failed");
  }
  std::vector<std::uint8_t> der(length);
  if (f->digest_sign(context.get(), der.data(), &length, data, message.size()) != 1) {
    return std::unexpected("the signature failed");
  }
  // A DER signature can be shorter than that size, so the buffer is cut to what was really written
  // before the fixed-size form is read from it.
  der.resize(length);
  auto raw = der_to_raw_signature(der);
  if (!raw) return std::unexpected("the cryptography library made a signature of an unknown form");
  return *raw;
}

// Only building the key is needed: public_key fails for bytes that libcrypto does not take as a
// P-256 point.
std::expected<void, std::string> p256_check_point(const P256Point& point) {
  const auto& f = evp_signing();
  if (!f) return std::unexpected(f.error());
  auto key = public_key(*f, point);
  if (!key) return std::unexpected(key.error());
  return {};
}

std::expected<bool, std::string> p256_verify(const P256Point& point, std::string_view message,
                                             const P256Signature& signature) {
  const auto& f = evp_signing();
  if (!f) return std::unexpected(f.error());
  auto key = public_key(*f, point);
  if (!key) return std::unexpected(key.error());
  const std::vector<std::uint8_t> der = raw_to_der_signature(signature);
  EvpContext context(f->md_ctx_new(), {&*f});
  if (!context ||
      f->digest_verify_init(context.get(), nullptr, f->sha256(), nullptr, key->get()) != 1) {
    return std::unexpected("checking a signature cannot start");
  }
  // Any result other than 1 becomes false, so a bad signature is a plain false and not an error;
  // only setup failures are errors.
  return f->digest_verify(context.get(), der.data(), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace zenthor::platform
