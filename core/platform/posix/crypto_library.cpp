/*
 * Binds libcrypto once, at the first call; every later call returns that same table or error.
 */
#include "core/platform/posix/crypto_library.hpp"

namespace zenthor::platform {

const std::expected<CryptoLibrary, std::string>& crypto_library() {
  static const auto bound = bind_functions<CryptoLibrary>({SystemLibrary::Crypto});
  return bound;
}

}  // namespace zenthor::platform
