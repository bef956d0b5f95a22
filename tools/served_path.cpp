#include "tools/served_path.hpp"

#include <system_error>

#include "core/platform/file_status.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

std::expected<fs::path, ServedPathProblem> resolve_served_path(const fs::path& root,
                                                               std::string_view request_path) {
  if (!request_path.starts_with('/')) return std::unexpected(ServedPathProblem::Refused);
  request_path.remove_prefix(1);

  fs::path path = root;
  while (true) {
    const std::size_t slash = request_path.find('/');
    const std::string_view piece = request_path.substr(0, slash);
    if (piece.empty() || piece == "." || piece == ".." ||
        piece.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
      return std::unexpected(ServedPathProblem::Refused);
    }
    path /= piece;

    // Each step looked at itself, never through a link (on Windows junctions count as links).
    const auto status = platform::link_status(path);
    if (!status) return std::unexpected(ServedPathProblem::NotFound);
    if (status->kind == platform::FileKind::Link)
      return std::unexpected(ServedPathProblem::Refused);

    if (slash == std::string_view::npos) {
      if (status->kind != platform::FileKind::Regular) {
        return std::unexpected(ServedPathProblem::NotFound);
      }
      return path;
    }
    if (status->kind != platform::FileKind::Directory) {
      return std::unexpected(ServedPathProblem::NotFound);
    }
    request_path.remove_prefix(slash + 1);
  }
}

}  // namespace zenthor::cli
