/*
 * Builds each of the launcher's locations afresh from the platform's known folders, using the
 * platform's private fallback folder when one is unknown. The settings, caches, log and downloads
 * all hang off data_dir, so they always stay together in one folder.
 */
#include "core/foundation/app_paths.hpp"

#include "core/platform/folders.hpp"
#include "core/platform/process_info.hpp"

namespace zenthor {

namespace fs = std::filesystem;
using platform::KnownFolder;

fs::path AppPaths::data_dir() {
  auto base = platform::known_folder(KnownFolder::LocalAppData);
  return base.value_or(platform::private_fallback_folder()) / "ZenthorLauncher";
}

fs::path AppPaths::settings_file() { return data_dir() / "settings.json"; }
fs::path AppPaths::hash_cache_file() { return data_dir() / "hash-cache.json"; }
fs::path AppPaths::manifest_cache_file() { return data_dir() / "manifest-cache.json"; }
fs::path AppPaths::log_file() { return data_dir() / "launcher.log"; }
fs::path AppPaths::downloads_dir() { return data_dir() / "downloads"; }

fs::path AppPaths::default_backup_dir() {
  auto base = platform::known_folder(KnownFolder::Documents);
  // The profile is asked for only when Documents is unknown, and the fallback folder only when
  // both are.
  if (!base) base = platform::known_folder(KnownFolder::Profile);
  return base.value_or(platform::private_fallback_folder()) / "Call of Duty 4 backup";
}

std::optional<fs::path> AppPaths::side_config_file() {
  auto exe = platform::executable_path();
  // Without a known executable that has a parent folder there is nothing to look beside.
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path() / "launcher.json";
}

}  // namespace zenthor
