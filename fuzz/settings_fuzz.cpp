// Any text as the launcher's settings.json and launcher.json: a broken file gives the defaults
// and never a crash, and settings that are read are written back to the same settings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/foundation/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)SideConfig::from_json(text);
  const auto settings = Settings::from_json(text);
  if (!settings) return 0;
  const auto again = Settings::from_json(settings->to_json());
  if (!again || *again != *settings) std::abort();
  return 0;
}
