#include "tools/served_path.hpp"

#include <system_error>

#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

// A piece that the system would read as anything but one name inside the folder: on Windows a
// drive ("C:" replaces the folder when joined, "C:x" is relative to that drive's own folder) or
// a stream ("file:stream"); a root of any kind. Refused on every system, so that what a request
// may name does not depend on where the server runs.
bool is_plain_name(std::string_view piece) {
  if (piece.empty() || piece == "." || piece == "..") return false;
  if (piece.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  return !platform::path_from_utf8(piece).has_root_path();
}

}  // namespace

std::expected<fs::path, ServedPathProblem> resolve_served_path(const fs::path& root,
                                                               std::string_view request_path) {
  if (!request_path.starts_with('/')) return std::unexpected(ServedPathProblem::Refused);
  request_path.remove_prefix(1);

  fs::path path = root;
  while (true) {
    const std::size_t slash = request_path.find('/');
    const std::string_view piece = request_path.substr(0, slash);
    if (!is_plain_name(piece)) return std::unexpected(ServedPathProblem::Refused);
    path /= platform::path_from_utf8(piece);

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
