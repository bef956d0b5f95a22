// The saved copy of the last accepted file list (manifest-cache.json), used when the file host
// cannot be reached. It is never trusted: it must be for exactly the same URL and pass the
// rules again.

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/rules.hpp"

namespace zenthor {

void save_manifest_cache(std::string_view url, const Manifest& manifest) {
  const std::string bytes = CachedManifest::to_json(url, manifest);
  // The same list as saved is left as it is: a check of an unchanged list neither rewrites nor
  // flushes a copy that grows to megabytes for a large mod.
  if (auto saved = read_file(AppPaths::manifest_cache_file()); saved && *saved == bytes) return;
  (void)create_folders(AppPaths::data_dir());
  (void)write_atomic(AppPaths::manifest_cache_file(), bytes);
}

std::optional<Manifest> load_manifest_cache(std::string_view url) {
  Result<std::string> bytes = read_file(AppPaths::manifest_cache_file());
  if (!bytes) return std::nullopt;
  Result<CachedManifest> cached = CachedManifest::from_json(*bytes);
  if (!cached || cached->url != url) return std::nullopt;
  if (!check_download_url(url, false, true) || !check_manifest(cached->manifest) ||
      !check_download_sources(cached->manifest, is_public_source(url))) {
    return std::nullopt;
  }
  return std::move(cached->manifest);
}

}  // namespace zenthor
