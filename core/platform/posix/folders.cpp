#include "core/platform/folders.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "core/platform/environment.hpp"
#include "core/platform/posix/native_handles.hpp"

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

// Steam's Proton keeps each game's prefix in its library: {library}/steamapps/compatdata/{appid}.
constexpr const char* kCod4SteamAppId = "7940";
constexpr const char* kProtonUser = "steamuser";

// The Steam library's "steamapps" folder above a folder inside ".../steamapps/common/...".
std::optional<fs::path> steam_library_of(const fs::path& folder) {
  std::error_code ec;
  const fs::path full = fs::absolute(folder, ec).lexically_normal();
  if (ec) return std::nullopt;
  fs::path steamapps;
  for (auto part = full.begin(); part != full.end(); ++part) {
    steamapps /= *part;
    auto next = std::next(part);
    if (*part == "steamapps" && next != full.end() && *next == "common" &&
        std::next(next) != full.end()) {
      return steamapps;
    }
  }
  return std::nullopt;
}

// The user name Wine gives its user folder: the account's name, as Wine itself reads it.
std::string wine_user_name() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name) {
    return entry->pw_name;
  }
  return env_var("USER").value_or("user");
}

struct WinePrefix {
  fs::path folder;
  std::string user;
};

// The prefix the game would run in, whether or not it exists yet.
std::optional<WinePrefix> chosen_prefix(const fs::path& program_folder) {
  if (auto prefix = absolute_env("WINEPREFIX")) return WinePrefix{*prefix, wine_user_name()};
  if (auto steamapps = steam_library_of(program_folder)) {
    return WinePrefix{*steamapps / "compatdata" / kCod4SteamAppId / "pfx", kProtonUser};
  }
  if (auto home = absolute_env("HOME")) return WinePrefix{*home / ".wine", wine_user_name()};
  return std::nullopt;
}

std::optional<WinePrefix> existing_prefix(const fs::path& program_folder) {
  auto prefix = chosen_prefix(program_folder);
  std::error_code ec;
  if (!prefix || !fs::is_directory(prefix->folder / "drive_c", ec)) return std::nullopt;
  return prefix;
}

}  // namespace

std::optional<fs::path> wine_prefix_for(const fs::path& program_folder) {
  if (auto prefix = existing_prefix(program_folder)) return prefix->folder;
  return std::nullopt;
}

std::optional<fs::path> program_local_app_data(const fs::path& program_folder) {
  auto prefix = existing_prefix(program_folder);
  if (!prefix) return std::nullopt;
  return prefix->folder / "drive_c" / "users" / prefix->user / "AppData" / "Local";
}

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

fs::path private_fallback_folder() {
  const std::string name = "zenthor-" + std::to_string(::geteuid());
  const fs::path folder = temp_dir() / name;
  // Refused: a path under a file, where every open and every folder creation fails.
  const fs::path unusable = fs::path("/dev/null") / name;
  // Made owner-only from the start; a folder already there is judged below like any other.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return unusable;
  // The folder itself, never a link's target, judged on the handle that is then changed.
  const NativeDescriptor opened(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (opened.fd < 0 || ::fstat(opened.fd, &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return unusable;
  }
  if ((st.st_mode & 07777) != 0700 && ::fchmod(opened.fd, 0700) != 0) return unusable;
  return folder;
}

fs::path temp_dir() { return absolute_env("TMPDIR").value_or(fs::path("/tmp")); }

}  // namespace zenthor::platform
