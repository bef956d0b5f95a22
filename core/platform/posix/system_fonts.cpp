#include "core/platform/system_fonts.hpp"

#include <array>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

namespace {

bool is_installed(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

std::optional<std::filesystem::path> replacement_character_font() {
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (is_installed(dejavu)) return dejavu;
  return std::nullopt;
}

std::vector<std::filesystem::path> script_fallback_fonts() {
  // Fixed places of Debian's packages: asking fontconfig would cost more than the launcher's
  // whole start. CJK first (one face covers Chinese, Japanese and Korean), then fonts for the
  // scripts of South and South-East Asia, then DejaVu Sans for Arabic, Hebrew, Armenian,
  // Georgian and the symbols.
  constexpr std::array<std::string_view, 13> kCandidates = {
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",     // fonts-noto-cjk
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",             // fonts-wqy-microhei
      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",               // fonts-wqy-zenhei
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",  // fonts-droid-fallback
      "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",    // fonts-noto-core
      "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansArmenian-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // fonts-dejavu-core
  };
  std::vector<std::filesystem::path> installed;
  for (const std::string_view candidate : kCandidates) {
    if (is_installed(candidate)) installed.emplace_back(candidate);
  }
  return installed;
}

}  // namespace zenthor::platform
