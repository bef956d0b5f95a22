// Any bytes as a file list: reading and every rule must end in a value or an error, never a
// crash, and a list that passes must survive being written and read again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/manifest/manifest.hpp"
#include "core/manifest/rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto manifest = parse_manifest(bytes);
  (void)CachedManifest::from_json(bytes);
  if (!manifest) return 0;
  (void)check_download_sources(*manifest, false);
  (void)check_download_sources(*manifest, true);

  auto indented = Manifest::from_json(manifest->to_json_indented());
  if (!indented || !(*indented == *manifest)) std::abort();
  auto cached = CachedManifest::from_json(CachedManifest::to_json(bytes.substr(0, 64), *manifest));
  if (!cached || !(cached->manifest == *manifest)) std::abort();
  if (!check_manifest(*indented)) std::abort();
  return 0;
}
