/*
 * Turns Windows drive letters and drive paths into folders of a Wine prefix. The prefix is an
 * absolute WINEPREFIX, else HOME/.wine. A drive is the prefix's dosdevices entry for the lowered
 * letter, and it counts only when it resolves to a folder.
 */
#include "core/platform/drives.hpp"

#include <cctype>
#include <string>

#include "core/platform/environment.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> wine_prefix() {
  if (auto prefix = env_var("WINEPREFIX"); prefix && fs::path(*prefix).is_absolute()) {
    return fs::path(*prefix);
  }
  auto home = env_var("HOME");
  if (!home || !fs::path(*home).is_absolute()) return std::nullopt;
  return fs::path(*home) / ".wine";
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<fs::path> drive_folder(char letter) {
  if (!is_ascii_letter(letter)) return std::nullopt;
  auto prefix = wine_prefix();
  if (!prefix) return std::nullopt;
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  // 'C' and 'c' both land on dosdevices/c:.
  fs::path folder = *prefix / "dosdevices" / (std::string(1, lower) + ":");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

std::optional<fs::path> windows_path(std::string_view text) {
  // A letter and a colon must be followed by the end or by a slash of either kind; "C:x" and text
  // without a drive are returned as given.
  bool has_drive = text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':' &&
                   (text.size() == 2 || text[2] == '\\' || text[2] == '/');
  if (!has_drive) return fs::path(text);
  auto folder = drive_folder(text[0]);
  if (!folder) return std::nullopt;
  fs::path path = *folder;
  std::string_view rest = text.substr(2);
  // For example "C:\a//b\" gives the c: folder /a/b, since pieces are split on either slash and
  // empty ones are skipped.
  while (!rest.empty()) {
    std::size_t cut = rest.find_first_of("\\/");
    std::string_view piece = rest.substr(0, cut);
    if (!piece.empty()) path /= fs::path(piece);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return path;
}

}  // namespace zenthor::platform
