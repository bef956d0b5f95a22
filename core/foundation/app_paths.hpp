#pragma once

#include <filesystem>
#include <optional>

namespace zenthor {

// Where the launcher keeps its own files. Every location is computed anew on each call from the
// platform's known folders; nothing is cached and no folder is created here, except the
// owner-only fallback folder itself when a known folder is missing.
struct AppPaths {
  // Local application data / "ZenthorLauncher", or inside the platform's private fallback
  // folder (a per-user folder in the temporary folder) when there is none.
  static std::filesystem::path data_dir();
  static std::filesystem::path settings_file();
  static std::filesystem::path hash_cache_file();
  static std::filesystem::path manifest_cache_file();
  static std::filesystem::path log_file();
  static std::filesystem::path downloads_dir();
  // Documents (else the profile, else the private fallback folder) / "Call of Duty 4 backup".
  static std::filesystem::path default_backup_dir();
  // "launcher.json" beside the running executable, or nothing when its folder is unknown.
  static std::optional<std::filesystem::path> side_config_file();
};

}  // namespace zenthor
