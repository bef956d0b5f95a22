#pragma once

// ECDSA signatures on the NIST P-256 curve with SHA-256, from the system's own cryptography: on
// Windows CNG (BCrypt's ECDSA P-256 provider), on Linux OpenSSL's libcrypto, loaded when first
// needed (see shared_library.hpp). Keys and signatures cross this interface in fixed byte forms
// that every cryptography library writes and reads:
//   point       the 65-byte uncompressed public point: 0x04, X, Y
//   signature   64 bytes: r then s, 32 bytes each, big-endian
//   private key DER: PKCS#8 PrivateKeyInfo as OpenSSL writes it (RFC 5208 with RFC 5915's EC key
//               inside); reading also takes the bare RFC 5915 ECPrivateKey

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor::platform {

using P256Point = std::array<std::uint8_t, 65>;
using P256Signature = std::array<std::uint8_t, 64>;

struct P256KeyPair {
  std::vector<std::uint8_t> private_der;  // PKCS#8
  P256Point point;
};

// A fresh key pair.
std::expected<P256KeyPair, std::string> p256_generate_key();
// The public point that belongs to a private key; an error when it is not a P-256 private key.
std::expected<P256Point, std::string> p256_public_point(std::span<const std::uint8_t> private_der);
// The signature of `message` (hashed with SHA-256 here) under a private key.
std::expected<P256Signature, std::string> p256_sign(std::span<const std::uint8_t> private_der,
                                                    std::string_view message);
// An error when `point` is not a point on the curve.
std::expected<void, std::string> p256_check_point(const P256Point& point);
// True when `signature` is the point's signature over exactly `message`, false for any other
// signature; an error only when the point is not on the curve or the system cannot check.
std::expected<bool, std::string> p256_verify(const P256Point& point, std::string_view message,
                                             const P256Signature& signature);

}  // namespace zenthor::platform
