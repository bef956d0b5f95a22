/*
 * Looks for files the CoD4x client leaves in a game install and reports the first kind of evidence
 * found as a short path or label. It tries the game data folder's bin first and the game folder
 * second. Folder listings and file tests use error-code calls, so unreadable folders or entries
 * only yield no match.
 */
#include "core/game/cod4x_detect.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/game/mod_base.hpp"
#include "core/platform/folder_listing.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

namespace fs = std::filesystem;

// Only A..Z change. Other bytes, including those of non-ASCII UTF-8 characters, are kept, so
// matching ignores case only for ASCII letters.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A name worth a look: longer than "cod4" and starting with "cod4x", in any letter case.
bool has_cod4x_prefix(std::string_view lower) {
  return lower.size() > 4 && lower.starts_with("cod4x");
}

bool is_dll_name(std::string_view lower) { return lower.ends_with(".dll"); }

bool is_existing_file(const fs::path& path) {
  std::error_code ec;
  // The error_code overload does not throw, and any error reads as not a file.
  return fs::is_regular_file(path, ec);  // follows links
}

// The names in `folder` that are valid text; empty when it cannot be listed.
std::vector<std::string> entry_names(const fs::path& folder) {
  std::vector<std::string> names;
  auto items = platform::list_folder(folder);
  if (!items) return names;
  for (platform::FolderItem& item : *items) {
    // Names without unicode_name are dropped, so each kept name can be turned back into a path
    // with path_from_utf8 and returned as text.
    if (item.unicode_name) names.push_back(std::move(item.name));
  }
  return names;
}

}  // namespace

std::optional<std::string> find_cod4x_dll(const fs::path& folder, bool deeper) {
  std::vector<std::string> candidates;
  for (const std::string& name : entry_names(folder)) {
    const std::string lower = ascii_lower(name);
    if (!has_cod4x_prefix(lower)) continue;
    const fs::path path = folder / platform::path_from_utf8(name);
    // A regular file that is not a .dll is neither counted nor looked into.
    if (is_existing_file(path)) {
      if (is_dll_name(lower)) candidates.push_back(name);
      continue;
    }
    std::error_code ec;
    if (!deeper || !fs::is_directory(path, ec)) continue;
    for (const std::string& inner : entry_names(path)) {
      const std::string inner_lower = ascii_lower(inner);
      if (has_cod4x_prefix(inner_lower) && is_dll_name(inner_lower) &&
          is_existing_file(path / platform::path_from_utf8(inner))) {
        candidates.push_back(name + "/" + inner);
      }
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Names are compared as bytes, as they are on disk. "cod4x_0.dll" beats "CoD4x_1.dll" because
  // 'c' is above 'C', and "cod4x_018/cod4x_018.dll" beats "cod4x_018.dll" because '/' is above
  // '.'.
  std::stable_sort(candidates.begin(), candidates.end());
  return candidates.back();
}

std::optional<std::string> detect_cod4x(const fs::path& game_folder) {
  if (const auto data_dir = game_data_dir(game_folder)) {
    const fs::path bin = *data_dir / "bin";
    if (auto found = find_cod4x_dll(bin, /*deeper=*/true)) return found;
    if (is_existing_file(bin / "launcher.dll")) return "bin\\launcher.dll";
  }
  if (auto found = find_cod4x_dll(game_folder, /*deeper=*/false)) return found;
  // Both loader files must be present; either one alone gives nothing.
  if (is_existing_file(game_folder / "miles32.dll") &&
      is_existing_file(game_folder / "mss32.dll")) {
    return "mss32.dll loader";
  }
  return std::nullopt;
}

}  // namespace zenthor
