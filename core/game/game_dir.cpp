/*
 * Finds a Call of Duty 4 install by building an ordered list of folders and taking the first one
 * that passes is_game_dir. steam_roots guesses Steam installs from environment variables, drive
 * letters C to F and the Linux profile. steam_libraries keeps the roots that exist and adds each
 * library their libraryfolders.vdf names, dropping repeats. game_dir_candidates turns each library
 * into Steam install names and then appends fixed Windows folders, so a valid Steam copy is picked
 * before any fixed folder.
 */
#include "core/game/game_dir.hpp"

#include <array>

#include "core/foundation/file_io.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/platform/drives.hpp"
#include "core/platform/environment.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

// False both when no status comes back and when the status names another kind.
bool has_kind(const fs::path& path, platform::FileKind kind) {
  auto status = platform::file_status(path);
  return status && status->kind == kind;
}

// A Windows-style folder ("C:\Steam", or a value read from Steam's files) as a local folder.
void add_windows_path(std::vector<fs::path>& out, std::string_view text, std::string_view child) {
  // A value windows_path does not accept adds nothing; an empty child adds the folder itself.
  if (auto path = platform::windows_path(text))
    out.push_back(child.empty() ? *path : *path / platform::path_from_utf8(child));
}

// Two folders are the same when their components are: "a//b", "a/./b" and "a/b/" all equal "a/b".
std::vector<std::string> components_of(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path) {
    // Iterating "a/b/" yields a trailing empty element, skipped here; components are compared as
    // exact text, so names differing only in letter case stay distinct.
    if (part.empty() || part == ".") continue;
    parts.push_back(platform::path_to_utf8(part));
  }
  return parts;
}

// Linear search over every key seen; the first spelling of a folder is kept and later duplicates
// leave the order unchanged.
void add_once(std::vector<fs::path>& folders, std::vector<std::vector<std::string>>& seen,
              const fs::path& folder) {
  auto key = components_of(folder);
  for (const auto& known : seen) {
    if (known == key) return;
  }
  seen.push_back(std::move(key));
  folders.push_back(folder);
}

constexpr std::array<char, 4> kSteamDrives = {'C', 'D', 'E', 'F'};

}  // namespace

bool is_game_dir(const fs::path& folder) {
  return has_kind(folder / "iw3mp.exe", platform::FileKind::Regular) &&
         has_kind(folder / "main", platform::FileKind::Directory);
}

std::vector<fs::path> steam_roots() {
  std::vector<fs::path> roots;
  // ProgramFiles(x86) is tried before ProgramFiles; an unset or empty variable adds nothing.
  for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
    auto value = platform::env_var(variable);
    if (value && !value->empty()) add_windows_path(roots, *value, "Steam");
  }
  for (char letter : kSteamDrives) {
    // Three guesses per drive that drive_folder yields, none checked here; steam_libraries drops
    // those that are not folders.
    if (auto drive = platform::drive_folder(letter)) {
      roots.push_back(*drive / "Steam");
      roots.push_back(*drive / "SteamLibrary");
      roots.push_back(*drive / "Games" / "Steam");
    }
  }
  // Where Steam itself lives on Linux.
  if (auto profile = platform::known_folder(platform::KnownFolder::Profile)) {
    roots.push_back(*profile / ".steam" / "steam");
    roots.push_back(*profile / ".local" / "share" / "Steam");
  }
  return roots;
}

std::vector<fs::path> steam_libraries(const std::vector<fs::path>& roots) {
  std::vector<fs::path> libraries;
  std::vector<std::vector<std::string>> seen;
  for (const fs::path& root : roots) {
    if (!has_kind(root, platform::FileKind::Directory)) continue;
    add_once(libraries, seen, root);
    // Read even when the root was already listed: it may name libraries no one else does.
    auto text = read_file(root / "steamapps" / "libraryfolders.vdf");
    // An unreadable or non-UTF-8 vdf leaves its root listed but adds no libraries.
    if (!text || !is_valid_utf8(*text)) continue;
    for (const std::string& value : parse_library_folders(*text)) {
      // Windows Steam writes "D:\Games\SteamLibrary"; Linux Steam writes "/home/...".
      if (auto library = platform::windows_path(value)) add_once(libraries, seen, *library);
    }
  }
  return libraries;
}

std::vector<fs::path> game_dir_candidates(const std::vector<fs::path>& libraries) {
  std::vector<fs::path> candidates;
  for (const fs::path& library : libraries) {
    candidates.push_back(library / "steamapps" / "common" / "Call of Duty 4");
    candidates.push_back(library / "steamapps" / "common" / "Call of Duty 4 Modern Warfare");
  }
  add_windows_path(candidates, "C:\\Program Files (x86)\\Activision",
                   "Call of Duty 4 - Modern Warfare");
  add_windows_path(candidates, "C:\\Program Files\\Activision", "Call of Duty 4 - Modern Warfare");
  // Twelve fallbacks, base by base: C:\Games\Call of Duty 4, then C:\Games\CoD4, and so on.
  for (const char* base : {"C:\\Games", "D:\\Games", "C:\\", "D:\\"}) {
    for (const char* name : {"Call of Duty 4", "CoD4", "cod4"}) {
      add_windows_path(candidates, base, name);
    }
  }
  return candidates;
}

std::optional<fs::path> detect_game_dir() {
  // Stops at the first match; later candidates are never checked.
  for (const fs::path& candidate : game_dir_candidates(steam_libraries(steam_roots()))) {
    if (is_game_dir(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace zenthor
