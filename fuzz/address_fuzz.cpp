// Any text as a download URL or a game server address. The first byte picks the flags.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  if (size == 0) return 0;
  const bool is_public = (data[0] & 1) != 0;
  const bool allow_query = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  (void)check_download_url(text, is_public, allow_query);
  (void)check_executable_download(text, text, is_public);
  (void)check_server_address(text);
  (void)check_client_path(text);
  (void)is_public_source(text);
  (void)is_loopback_host(text);
  (void)classify_source(text);
  return 0;
}
