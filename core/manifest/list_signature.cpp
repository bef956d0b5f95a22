// List signing on the system's own cryptography (core/platform/p256_ecdsa.hpp): this file turns
// its byte forms into the texts keys and signatures travel in.

#include "core/manifest/list_signature.hpp"

#include <algorithm>

#include "core/manifest/signature_encoding.hpp"
#include "core/platform/p256_ecdsa.hpp"

namespace zenthor {

namespace {

constexpr const char* kNotAPrivateKey = "not a P-256 private key in PEM form";

Result<platform::P256Point> read_public_key(std::string_view text) {
  auto bytes = base64_decode(text);
  platform::P256Point point{};
  // The length is checked before the first byte is read, so a short decode is never indexed. A
  // first byte of 0x04 marks the uncompressed form.
  if (!bytes || bytes->size() != point.size() || (*bytes)[0] != 0x04) {
    return fail("not the base64 of a 65-byte P-256 point");
  }
  std::copy(bytes->begin(), bytes->end(), point.begin());
  // 65 well-formed bytes can still lie off the curve; the platform check refuses such points.
  if (auto on_curve = platform::p256_check_point(point); !on_curve) {
    return fail(std::move(on_curve).error());
  }
  return point;
}

Result<std::vector<std::uint8_t>> read_private_key(std::string_view pem) {
  auto der = private_key_der(pem);
  // Every failure to read the PEM gets the same message.
  if (!der) return fail(kNotAPrivateKey);
  return std::move(*der);
}

}  // namespace

Result<ListSigningKey> generate_list_key() {
  auto key = platform::p256_generate_key();
  if (!key) return fail(Error(std::move(key).error()).context("could not generate a P-256 key"));
  // The private key comes back as PEM and the public key as base64 of the point, the forms that
  // list_public_key, sign_list and verify_list read.
  return ListSigningKey{private_key_pem(key->private_der), base64_encode(key->point)};
}

Result<std::string> list_public_key(std::string_view private_pem) {
  auto der = read_private_key(private_pem);
  if (!der) return fail(std::move(der).error());
  auto point = platform::p256_public_point(*der);
  if (!point) return fail(Error(std::move(point).error()).context(std::string(kNotAPrivateKey)));
  return base64_encode(*point);
}

Result<std::string> sign_list(std::string_view private_pem, std::string_view bytes) {
  auto der = read_private_key(private_pem);
  if (!der) return fail(std::move(der).error());
  auto signature = platform::p256_sign(*der, bytes);
  if (!signature) return fail(Error(std::move(signature).error()).context("could not sign"));
  return base64_encode(*signature);
}

Status check_list_public_key(std::string_view public_key) {
  auto point = read_public_key(public_key);
  if (!point) return fail(std::move(point).error());
  return {};
}

Result<bool> verify_list(std::string_view public_key, std::string_view bytes,
                         std::string_view signature) {
  auto point = read_public_key(public_key);
  if (!point) return fail(std::move(point).error());

  // One line: the text itself, or the text and one line ending.
  if (signature.ends_with('\n')) signature.remove_suffix(1);
  // "sig\r\n" and "sig\n" both become "sig"; only one line ending is removed.
  if (signature.ends_with('\r')) signature.remove_suffix(1);
  auto decoded = base64_decode(signature);
  platform::P256Signature raw{};
  // A signature that does not decode to exactly 64 bytes is a false answer, not an error.
  if (!decoded || decoded->size() != raw.size()) return false;
  std::copy(decoded->begin(), decoded->end(), raw.begin());
  auto verified = platform::p256_verify(*point, bytes, raw);
  // Only a failure inside the cryptography itself is an error; a signature that simply does not
  // match gives false.
  if (!verified) return fail(std::move(verified).error());
  return *verified;
}

}  // namespace zenthor
