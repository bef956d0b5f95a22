// Any text as a file list's public key and signature, and as a host's private key, as they reach
// a launcher from launcher.json and from the web host, and `zenthor build-manifest` from a file.
// Reading them must refuse what is not a key or a signature, never crash; a signature that
// verifies must be of the listed bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/manifest/list_signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Three parts split at the first two newlines: public key, signature, the signed bytes.
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  const std::string_view key = text.substr(0, first);
  const std::string_view signature = first == std::string_view::npos
                                         ? std::string_view()
                                         : text.substr(first + 1, second - first - 1);
  const std::string_view bytes =
      second == std::string_view::npos ? std::string_view() : text.substr(second + 1);

  (void)check_list_public_key(key);
  (void)verify_list(key, bytes, signature);
  // The whole input as a private key file (PEM) too.
  (void)list_public_key(text);
  return 0;
}
