/*
 * Maps drive letters to their root folders and turns text that starts with a drive, such as
 * "c:/games/x", into a path rooted at a drive the system knows.
 */
#include "core/platform/drives.hpp"

#include <windows.h>

#include <string>

#include "core/platform/path_text.hpp"

namespace zenthor::platform {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::filesystem::path> drive_folder(char letter) {
  if (!is_ascii_letter(letter)) return std::nullopt;
  const std::wstring root{static_cast<wchar_t>(letter), L':', L'\\'};
  // A letter whose root the system reports as invalid, such as an unassigned drive, gives no path.
  if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return std::nullopt;
  return std::filesystem::path(root);
}

std::optional<std::filesystem::path> windows_path(std::string_view text) {
  // A drive is a letter and a colon followed by nothing or a separator; text such as "C:games" is
  // not taken as one and goes to path_from_utf8 unchanged.
  const bool has_drive = text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':' &&
                         (text.size() == 2 || text[2] == '\\' || text[2] == '/');
  if (!has_drive) return path_from_utf8(text);
  auto folder = drive_folder(text[0]);
  if (!folder) return std::nullopt;
  std::filesystem::path path = *folder;
  std::string_view rest = text.substr(2);
  // The rest is split at either slash and empty pieces are dropped, so "C:\\a//b/" becomes C:\a\b.
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view piece = rest.substr(0, cut);
    if (!piece.empty()) path /= path_from_utf8(piece);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return path;
}

}  // namespace zenthor::platform
