#pragma once

// The conversion between the DER form of an ECDSA signature, which OpenSSL signs and verifies in,
// and the fixed 64-byte r||s form (the .sig file's, and CNG's own).

#include <optional>
#include <span>
#include <vector>

#include "core/platform/p256_ecdsa.hpp"

namespace zenthor::platform {

// DER `SEQUENCE { INTEGER r, INTEGER s }` -> r||s; nothing when it is not exactly that, or a
// number does not fit 32 bytes.
std::optional<P256Signature> der_to_raw_signature(std::span<const std::uint8_t> der);
std::vector<std::uint8_t> raw_to_der_signature(const P256Signature& raw);

}  // namespace zenthor::platform
