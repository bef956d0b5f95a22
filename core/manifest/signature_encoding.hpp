#pragma once

// The text forms of file list keys and signatures, the same whichever cryptography library made
// them: base64 (RFC 4648, padded, nothing else accepted) for the public key and the .sig line, and
// PEM for the private key's DER.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenthor {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Nothing for anything but canonical base64: padding to a multiple of 4, no white space, no
// bits set in the padding.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// PEM text of a private key's DER: "-----BEGIN PRIVATE KEY-----", the base64 in lines of 64
// characters, "-----END PRIVATE KEY-----", each line ended by a newline (as OpenSSL writes it).
std::string private_key_pem(std::span<const std::uint8_t> der);
// The DER inside the first "PRIVATE KEY" or "EC PRIVATE KEY" block of a text; nothing when there
// is none or its body is not base64. Encrypted keys (another label) are not read.
std::optional<std::vector<std::uint8_t>> private_key_der(std::string_view pem);

}  // namespace zenthor
