#include "tools/served_path.hpp"

#include <system_error>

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

    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) return std::unexpected(ServedPathProblem::Refused);
    if (ec || !fs::exists(status)) return std::unexpected(ServedPathProblem::NotFound);

    if (slash == std::string_view::npos) {
      if (!fs::is_regular_file(status)) return std::unexpected(ServedPathProblem::NotFound);
      return path;
    }
    if (!fs::is_directory(status)) return std::unexpected(ServedPathProblem::NotFound);
    request_path.remove_prefix(slash + 1);
  }
}

}  // namespace zenthor::cli
