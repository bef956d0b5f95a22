#include "core/manifest/source.hpp"

#include "core/manifest/text_classes.hpp"

namespace zenthor {

namespace {
constexpr std::string_view kFilePrefix = "file://";
}

Source classify_source(std::string_view text) {
  if (text::istarts_with_ascii(text, "http://") || text::istarts_with_ascii(text, "https://")) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return {SourceKind::Web, std::string(text)};
  }
  if (text.starts_with(kFilePrefix)) text.remove_prefix(kFilePrefix.size());
  return {SourceKind::Local, std::string(text)};
}

}  // namespace zenthor
