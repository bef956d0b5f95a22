#pragma once

// The DER forms of a P-256 private key, written and read without a cryptography library (the
// system's own, CNG, takes keys only as its raw blobs):
//   written  PKCS#8 PrivateKeyInfo (RFC 5208) holding an RFC 5915 ECPrivateKey with its public
//            key and without repeated curve parameters, byte for byte what OpenSSL writes
//   read     that, with or without the optional parts, or the bare RFC 5915 ECPrivateKey
// Any other algorithm or curve is refused.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/platform/p256_ecdsa.hpp"

namespace zenthor::platform {

struct P256PrivateKey {
  std::array<std::uint8_t, 32> scalar{};  // big-endian
  std::optional<P256Point> point;         // absent when the key text leaves it out
};

std::vector<std::uint8_t> write_p256_private_key_der(const std::array<std::uint8_t, 32>& scalar,
                                                     const P256Point& point);
std::optional<P256PrivateKey> read_p256_private_key_der(std::span<const std::uint8_t> der);

}  // namespace zenthor::platform
