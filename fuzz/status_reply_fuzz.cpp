// Any datagram as the game server's reply to a status or info query, as a player's launcher reads
// what any host on the network may send it. A reply read must hold only valid UTF-8 names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/foundation/unicode_text.hpp"
#include "core/status/status_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto status = parse_reply(text, 42);
  if (!status) return 0;
  if (status->ping != 42) std::abort();
  if (!is_valid_utf8(status->hostname)) std::abort();
  for (const auto& name : status->players) {
    if (!is_valid_utf8(name)) std::abort();
  }
  return 0;
}
