#include "core/platform/system_fonts.hpp"

#include <system_error>

namespace zenthor::platform {

std::optional<std::filesystem::path> replacement_character_font() {
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::error_code ec;
  if (std::filesystem::is_regular_file(dejavu, ec)) return dejavu;
  return std::nullopt;
}

}  // namespace zenthor::platform
