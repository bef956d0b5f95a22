#include "core/platform/folders.hpp"

#include <fstream>
#include <string>

#include "core/platform/environment.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

// An environment variable holding an absolute path; anything else counts as unset.
std::optional<fs::path> absolute_env(const char* name) {
  auto value = env_var(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The DOCUMENTS line of user-dirs.dirs, as written by xdg-user-dirs-update:
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
// "$HOME" alone (the user turned the folder off) means the home folder itself.
std::optional<fs::path> documents_from_user_dirs(const fs::path& home) {
  auto config = absolute_env("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key) || !line.ends_with('"')) continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value == "$HOME") return home;
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with('/')) return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<fs::path> documents_folder() {
  std::optional<fs::path> folder = absolute_env("XDG_DOCUMENTS_DIR");
  if (!folder) {
    auto home = absolute_env("HOME");
    if (!home) return std::nullopt;
    folder = documents_from_user_dirs(*home).value_or(*home / "Documents");
  }
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<fs::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::LocalAppData:
      if (auto xdg = absolute_env("XDG_DATA_HOME")) return xdg;
      if (auto home = absolute_env("HOME")) return *home / ".local" / "share";
      return std::nullopt;
    case KnownFolder::Documents:
      return documents_folder();
    case KnownFolder::Profile:
      return absolute_env("HOME");
  }
  return std::nullopt;
}

fs::path temp_dir() { return absolute_env("TMPDIR").value_or(fs::path("/tmp")); }

}  // namespace zenthor::platform
