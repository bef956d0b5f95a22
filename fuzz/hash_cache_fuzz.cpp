// Any bytes as a hash-cache.json: both readings end in entries or nothing, never a crash, and
// whatever the quick reading takes, the general one reads to the same entries. The text is read
// twice by the quick one: from a string with room after it (read where it lies) and from one
// without (read from a copy).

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

  const auto general = parse_hash_cache_any_layout(tight);
  const std::string* texts[] = {&roomy, &tight};
  for (const std::string* text : texts) {
    const auto quick = parse_hash_cache_as_written(*text);
    if (quick && (!general || !(*quick == *general))) std::abort();
  }
  // What the general reading takes is written in the quick one's layout.
  if (general) {
    const auto again = parse_hash_cache_as_written(hash_cache_json(*general));
    const bool fits_64_bits = [&] {
      for (const auto& [key, entry] : *general) {
        if (entry.mtime_ns > UINT64_MAX) return false;
      }
      return true;
    }();
    if (fits_64_bits && (!again || !(*again == *general))) std::abort();
  }
  return 0;
}
