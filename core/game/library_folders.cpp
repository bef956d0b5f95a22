// Reading Steam's libraryfolders.vdf: not a full key-value parse, just its "path" lines.

#include <optional>

#include "core/foundation/unicode_text.hpp"
#include "core/game/game_dir.hpp"

namespace zenthor {

namespace {

constexpr std::string_view kPathKey = "\"path\"";

// Each pair of backslashes becomes one, so the file's D:\\Games reads D:\Games; three in a row
// give two, since only the first two pair up.
std::string undouble_backslashes(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    out += value[i];
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
  }
  return out;
}

std::optional<std::string> path_value(std::string_view line) {
  line = trim_white_space(line);
  // The key must begin the trimmed line, so a "path" further along a line is ignored.
  if (line.size() <= 5 || !line.starts_with(kPathKey)) return std::nullopt;
  std::string_view rest = trim_white_space(line.substr(kPathKey.size()));
  // The value must be quoted at both ends; any quotes inside it are kept as they are.
  if (rest.size() < 2 || !rest.starts_with('"') || !rest.ends_with('"')) return std::nullopt;
  return undouble_backslashes(rest.substr(1, rest.size() - 2));
}

}  // namespace

std::vector<std::string> parse_library_folders(std::string_view text) {
  std::vector<std::string> paths;
  for (;;) {
    // A last line without a newline is still read, and a CRLF line loses its \r before the key
    // check.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto value = path_value(line)) paths.push_back(std::move(*value));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace zenthor
