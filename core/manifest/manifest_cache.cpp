// The saved copy of the last accepted file list (manifest-cache.json), used when the file host
// cannot be reached. It is never trusted: it must be for exactly the same URL and pass the
// rules again.

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"

namespace zenthor {

namespace {

// A signed list's bytes and signature, named so that their temporary files differ from each
// other's and from manifest-cache.json's.
std::filesystem::path signed_bytes_file() {
  return AppPaths::data_dir() / "manifest-cache-signed.json";
}
std::filesystem::path signed_signature_file() {
  return AppPaths::data_dir() / "manifest-cache-signed.json.sig";
}

void write_if_changed(const std::filesystem::path& path, std::string_view bytes) {
  if (file_holds(path, bytes)) return;
  (void)write_atomic(path, bytes);
}

// A saved list stands in only while it, and the address it is saved under, pass the rules.
bool passes_rules(const ListSource& source, const Manifest& manifest) {
  return check_download_url(source.url, false, true) && check_manifest(manifest) &&
         check_download_sources(manifest, source.is_public);
}

// The saved signed list for the source's URL whose signature verifies with the source's key and
// which is the list manifest-cache.json holds. The rules are not asked here.
std::optional<SignedList> read_signed_copy(const ListSource& source) {
  if (!source.public_key) return std::nullopt;
  // manifest-cache.json says which URL the saved list came from; the signed bytes say what it is.
  Result<std::string> cached_bytes = read_file(AppPaths::manifest_cache_file());
  if (!cached_bytes) return std::nullopt;
  Result<CachedManifest> cached = CachedManifest::from_json(*cached_bytes);
  if (!cached || cached->url != source.url) return std::nullopt;

  Result<std::string> bytes = read_file(signed_bytes_file());
  Result<std::string> signature = read_file(signed_signature_file());
  if (!bytes || !signature) return std::nullopt;
  Result<bool> verified = verify_list(*source.public_key, *bytes, *signature);
  if (!verified || !*verified) return std::nullopt;
  // The two saved forms must be the same list: a list saved while no key was configured does
  // not borrow an older signed copy's signature. The saved one has its digests in small letters.
  Result<Manifest> manifest = Manifest::from_json(*bytes);
  if (!manifest) return std::nullopt;
  for (FileEntry& file : manifest->files) file.sha256 = text::ascii_lower(file.sha256);
  if (*manifest != cached->manifest) return std::nullopt;
  return SignedList{std::move(*manifest), {std::move(*bytes), std::move(*signature)}};
}

}  // namespace

void save_manifest_cache(std::string_view url, const Manifest& manifest) {
  const std::string bytes = CachedManifest::to_json(url, manifest);
  // The same list as saved is left as it is: a check of an unchanged list neither rewrites nor
  // flushes a copy that grows to megabytes for a large mod.
  if (file_holds(AppPaths::manifest_cache_file(), bytes)) return;
  (void)create_folders(AppPaths::data_dir());
  (void)write_atomic(AppPaths::manifest_cache_file(), bytes);
}

std::optional<Manifest> load_manifest_cache(const ListSource& source) {
  Result<std::string> bytes = read_file(AppPaths::manifest_cache_file());
  if (!bytes) return std::nullopt;
  Result<CachedManifest> cached = CachedManifest::from_json(*bytes);
  if (!cached || cached->url != source.url || !passes_rules(source, cached->manifest)) {
    return std::nullopt;
  }
  return std::move(cached->manifest);
}

void save_signed_manifest_cache(const SignedBytes& list) {
  (void)create_folders(AppPaths::data_dir());
  write_if_changed(signed_bytes_file(), list.bytes);
  write_if_changed(signed_signature_file(), list.signature);
}

std::optional<SignedList> load_signed_manifest_cache(const ListSource& source) {
  std::optional<SignedList> saved = read_signed_copy(source);
  if (!saved || !passes_rules(source, saved->manifest)) return std::nullopt;
  return saved;
}

std::optional<std::string> seen_signed_built_at(const ListSource& source) {
  std::optional<SignedList> seen = read_signed_copy(source);
  if (!seen) return std::nullopt;
  return std::move(seen->manifest.built_at);
}

}  // namespace zenthor
