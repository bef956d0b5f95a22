#include "core/platform/reparse_tag.hpp"

namespace zenthor::platform {

bool reparse_tag_is_link(std::uint32_t tag) {
  // Bit 29 marks a name surrogate: the reparse point names another file or folder.
  constexpr std::uint32_t kNameSurrogate = 0x20000000;
  return tag == kReparseTagUnknown || (tag & kNameSurrogate) != 0;
}

}  // namespace zenthor::platform
