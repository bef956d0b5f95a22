/*
 * Converts between UTF-8 text and native UTF-16 paths through the lenient converters, which
 * replace text that does not convert instead of failing.
 */
#include "core/platform/path_text.hpp"

#include "core/platform/windows/wide_text.hpp"

namespace zenthor::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(utf8_to_wide_lenient(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return wide_to_utf8_lenient(path.native());
}

}  // namespace zenthor::platform
