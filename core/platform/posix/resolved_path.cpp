/*
 * Resolves a path through canonical: absolute, with links and "." or ".." removed. A path that
 * does not exist is an error.
 */
#include "core/platform/resolved_path.hpp"

namespace zenthor::platform {

std::expected<std::filesystem::path, std::error_code> resolved_path(
    const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  if (ec) return std::unexpected(ec);
  return resolved;
}

}  // namespace zenthor::platform
