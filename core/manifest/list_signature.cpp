// The OpenSSL side of list signing. Keys cross into OpenSSL as DER SubjectPublicKeyInfo, which
// for P-256 is a fixed 26-byte header followed by the 65-byte point: the header is checked on
// the way out and added on the way in, so no other curve or point form ever passes.

#include "core/manifest/list_signature.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/openssl_library.hpp"
#include "core/manifest/signature_encoding.hpp"

namespace zenthor {

namespace {

constexpr std::array<std::uint8_t, 26> kP256KeyHeader = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
constexpr std::size_t kPointSize = 65;

struct Crypto {
  const OpenSslLibrary* base;
  const OpenSslSigning* sign;
};

Result<Crypto> crypto() {
  auto base = openssl_library();
  if (!base) return fail(std::move(base).error().context("signatures are not available"));
  auto sign = openssl_signing();
  if (!sign) return fail(std::move(sign).error().context("signatures are not available"));
  return Crypto{*base, *sign};
}

struct KeyFree {
  const OpenSslSigning* ssl;
  void operator()(EVP_PKEY* key) const { ssl->pkey_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct ContextFree {
  const OpenSslLibrary* ssl;
  void operator()(EVP_MD_CTX* context) const { ssl->md_ctx_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

struct BioFree {
  const OpenSslLibrary* ssl;
  void operator()(BIO* bio) const { ssl->bio_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The 65-byte point of a P-256 key, or nothing for any other key.
std::optional<std::vector<std::uint8_t>> public_point(const Crypto& c, EVP_PKEY* key) {
  const int length = c.sign->i2d_pubkey(key, nullptr);
  if (length != static_cast<int>(kP256KeyHeader.size() + kPointSize)) return std::nullopt;
  std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
  unsigned char* out = der.data();
  if (c.sign->i2d_pubkey(key, &out) != length) return std::nullopt;
  if (!std::equal(kP256KeyHeader.begin(), kP256KeyHeader.end(), der.begin())) return std::nullopt;
  return std::vector<std::uint8_t>(der.begin() + kP256KeyHeader.size(), der.end());
}

Result<Key> read_public_key(const Crypto& c, std::string_view text) {
  auto point = base64_decode(text);
  if (!point || point->size() != kPointSize || (*point)[0] != 0x04) {
    return fail("not the base64 of a 65-byte P-256 point");
  }
  std::vector<std::uint8_t> der(kP256KeyHeader.begin(), kP256KeyHeader.end());
  der.insert(der.end(), point->begin(), point->end());
  const unsigned char* in = der.data();
  Key key(c.sign->d2i_pubkey(nullptr, &in, static_cast<long>(der.size())), {c.sign});
  if (!key) return fail("not a point on the P-256 curve");
  return key;
}

Result<Key> read_private_key(const Crypto& c, std::string_view pem) {
  Bio bio(c.base->bio_new_mem_buf(pem.data(), static_cast<int>(pem.size())), {c.base});
  if (!bio) return fail("out of memory");
  // No password prompt: a key file with a passphrase is refused rather than asked about.
  auto no_password = [](char*, int, int, void*) -> int { return -1; };
  Key key(c.sign->pem_read_bio_private_key(bio.get(), nullptr, no_password, nullptr), {c.sign});
  if (!key || !public_point(c, key.get())) return fail("not a P-256 private key in PEM form");
  return key;
}

}  // namespace

Result<ListSigningKey> generate_list_key() {
  auto c = crypto();
  if (!c) return fail(std::move(c.error()));
  Key key(c->sign->pkey_q_keygen(nullptr, nullptr, "EC", "P-256"), {c->sign});
  if (!key) return fail("could not generate a P-256 key");
  auto point = public_point(*c, key.get());
  if (!point) return fail("could not generate a P-256 key");

  Bio bio(c->sign->bio_new(c->sign->bio_s_mem()), {c->base});
  if (!bio || c->sign->pem_write_bio_pkcs8_private_key(bio.get(), key.get(), nullptr, nullptr, 0,
                                                       nullptr, nullptr) != 1) {
    return fail("could not write the private key");
  }
  char* data = nullptr;
  const long size = c->sign->bio_ctrl(bio.get(), BIO_CTRL_INFO, 0, &data);
  if (size <= 0 || !data) return fail("could not write the private key");
  return ListSigningKey{std::string(data, static_cast<std::size_t>(size)), base64_encode(*point)};
}

Result<std::string> list_public_key(std::string_view private_pem) {
  auto c = crypto();
  if (!c) return fail(std::move(c.error()));
  auto key = read_private_key(*c, private_pem);
  if (!key) return fail(std::move(key.error()));
  return base64_encode(*public_point(*c, key->get()));
}

Result<std::string> sign_list(std::string_view private_pem, std::string_view bytes) {
  auto c = crypto();
  if (!c) return fail(std::move(c.error()));
  auto key = read_private_key(*c, private_pem);
  if (!key) return fail(std::move(key.error()));

  Context context(c->base->md_ctx_new(), {c->base});
  if (!context || c->sign->digest_sign_init(context.get(), nullptr, c->base->sha256(), nullptr,
                                            key->get()) != 1) {
    return fail("could not start a signature");
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t length = 0;
  if (c->sign->digest_sign(context.get(), nullptr, &length, data, bytes.size()) != 1) {
    return fail("could not sign");
  }
  std::vector<std::uint8_t> der(length);
  if (c->sign->digest_sign(context.get(), der.data(), &length, data, bytes.size()) != 1) {
    return fail("could not sign");
  }
  der.resize(length);
  auto raw = der_to_raw_signature(der);
  if (!raw) return fail("the cryptography library made a signature of an unknown form");
  return base64_encode(*raw);
}

Status check_list_public_key(std::string_view public_key) {
  auto c = crypto();
  if (!c) return fail(std::move(c.error()));
  auto key = read_public_key(*c, public_key);
  if (!key) return fail(std::move(key.error()));
  return {};
}

Result<bool> verify_list(std::string_view public_key, std::string_view bytes,
                         std::string_view signature) {
  auto c = crypto();
  if (!c) return fail(std::move(c.error()));
  auto key = read_public_key(*c, public_key);
  if (!key) return fail(std::move(key.error()));

  // One line: the text itself, or the text and one line ending.
  if (signature.ends_with('\n')) signature.remove_suffix(1);
  if (signature.ends_with('\r')) signature.remove_suffix(1);
  auto decoded = base64_decode(signature);
  if (!decoded || decoded->size() != 64) return false;
  RawSignature raw{};
  std::copy(decoded->begin(), decoded->end(), raw.begin());
  const std::vector<std::uint8_t> der = raw_to_der_signature(raw);

  Context context(c->base->md_ctx_new(), {c->base});
  if (!context || c->sign->digest_verify_init(context.get(), nullptr, c->base->sha256(), nullptr,
                                              key->get()) != 1) {
    return fail("could not start checking a signature");
  }
  return c->sign->digest_verify(context.get(), der.data(), der.size(),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size()) == 1;
}

}  // namespace zenthor
