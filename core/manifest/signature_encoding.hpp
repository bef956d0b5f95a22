#pragma once

// The fixed text and byte forms of a file list signature, the same whichever cryptography
// library made it: base64 (RFC 4648, padded, nothing else accepted) and the conversion between
// the DER form OpenSSL signs in and the 64-byte r||s form the .sig file carries.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor {

using RawSignature = std::array<std::uint8_t, 64>;  // r then s, 32 bytes each, big-endian

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Nothing for anything but canonical base64: padding to a multiple of 4, no white space, no
// bits set in the padding.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// DER `SEQUENCE { INTEGER r, INTEGER s }` -> r||s; nothing when it is not exactly that, or a
// number does not fit 32 bytes.
std::optional<RawSignature> der_to_raw_signature(std::span<const std::uint8_t> der);
std::vector<std::uint8_t> raw_to_der_signature(const RawSignature& raw);

}  // namespace zenthor
