#pragma once

#include <string>
#include <string_view>

namespace zenthor {

enum class SourceKind { Web, Local };

struct Source {
  SourceKind kind;
  std::string location;  // web: trailing "/" removed; local: leading "file://" removed
};

// Tells a web source ("http://" or "https://", any case) from a local path.
Source classify_source(std::string_view text);

}  // namespace zenthor
