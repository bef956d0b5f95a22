#pragma once

// Signing a file list and checking its signature: ECDSA on P-256 with SHA-256 over the list's
// exact bytes. Keys and signatures travel in fixed forms that any cryptography library can
// produce and read:
//   public key  base64 of the 65-byte uncompressed point (0x04, X, Y), one line
//   signature   base64 of the 64-byte r||s, one line (the .sig file; a final newline is allowed)
//   private key PEM (PKCS#8), kept by the host, never sent anywhere

#include <string>
#include <string_view>

#include "core/foundation/error.hpp"

namespace zenthor {

struct ListSigningKey {
  std::string private_pem;
  std::string public_key;
};

// A fresh key pair.
Result<ListSigningKey> generate_list_key();
// The public key that belongs to a private key file's text; an error when it is not a P-256
// private key.
Result<std::string> list_public_key(std::string_view private_pem);
// The .sig line for `bytes` (without a newline).
Result<std::string> sign_list(std::string_view private_pem, std::string_view bytes);

// Whether `public_key` is a usable key in the form above (a point on the curve).
Status check_list_public_key(std::string_view public_key);
// True when `signature` (the .sig file's text) is the key's signature over exactly `bytes`;
// false for any other signature, malformed ones included. An error only when the key is not
// usable or the cryptography library is missing.
Result<bool> verify_list(std::string_view public_key, std::string_view bytes,
                         std::string_view signature);

}  // namespace zenthor
