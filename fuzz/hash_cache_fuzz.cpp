// Any bytes as a hash-cache.json: both readings end in entries or nothing, never a crash, and
// whatever the direct reading takes, the exact one reads to the same entries. The text is read
// twice by the direct one: from a string with room after it (read where it lies) and from one
// without (read from a copy). What the exact reading takes is written and read back directly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sync/hash_cache_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  std::string roomy;
  roomy.reserve(size + 64);
  roomy.assign(reinterpret_cast<const char*>(data), size);
  const std::string tight(roomy);

  const auto exact = parse_hash_cache_exact(tight);
  const std::string* texts[] = {&roomy, &tight};
  for (const std::string* text : texts) {
    const auto direct = parse_hash_cache_direct(*text);
    if (direct && (!exact || !(*direct == *exact))) std::abort();
  }
  if (parse_hash_cache(tight) != exact) std::abort();
  if (exact) {
    const bool fits_64_bits = [&] {
      for (const auto& [key, entry] : *exact) {
        if (entry.mtime_ns > UINT64_MAX) return false;
      }
      return true;
    }();
    const auto again = parse_hash_cache_direct(hash_cache_json(*exact));
    if (fits_64_bits && (!again || !(*again == *exact))) std::abort();
  }
  return 0;
}
