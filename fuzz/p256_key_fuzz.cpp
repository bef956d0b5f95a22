// Any bytes as a DER private key, as the Windows build reads the host's signing key. A key that
// is read and holds its public point must come back unchanged through the writer and reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/platform/p256_private_key_der.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor::platform;
  const auto key = read_p256_private_key_der(std::span(data, size));
  if (!key || !key->point) return 0;
  const auto again =
      read_p256_private_key_der(write_p256_private_key_der(key->scalar, *key->point));
  if (!again || again->scalar != key->scalar || again->point != key->point) std::abort();
  return 0;
}
