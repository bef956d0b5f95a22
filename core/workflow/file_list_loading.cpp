#include "core/workflow/file_list_loading.hpp"

#include <cstdint>
#include <utility>

#include "core/manifest/fetch.hpp"
#include "core/manifest/list_versions.hpp"
#include "core/sync/server_refresh.hpp"

namespace zenthor {

namespace {

// The newest built_at accepted from the source with its key: the one recorded for the address,
// or the saved copy's (saved by a launcher that kept no record, or when the record is lost).
std::optional<std::int64_t> newest_seen(const ListSource& source) {
  std::optional<std::int64_t> newest;
  const auto consider = [&](const std::optional<std::string>& built_at) {
    if (!built_at) return;
    if (const auto time = parse_built_at(*built_at); time && (!newest || *time > *newest)) {
      newest = time;
    }
  };
  consider(seen_signed_built_at(source));
  if (Result<ListVersions> versions = ListVersions::load(); versions && source.public_key) {
    consider(versions->newest(source.url, *source.public_key));
  }
  return newest;
}

// A signed list older than the last one accepted from the source is a replay of an old list (one
// that may name files since found bad); a built_at that cannot be read counts as older.
Status refuse_rollback(const ListSource& source, const Manifest& fetched) {
  const std::optional<std::int64_t> seen = newest_seen(source);
  if (!seen) return {};
  const auto built = parse_built_at(fetched.built_at);
  if (!built || *built < *seen) return fail("file list is older than the one already seen");
  return {};
}

// The list from its address, checked against the key when there is one.
Result<LoadedList> fetch_fresh(const ListSource& source, const HttpClientProfile& http) {
  if (!source.public_key) {
    Result<Manifest> fetched = fetch_manifest(source, http);
    if (!fetched) return fail(std::move(fetched.error()));
    return LoadedList{.manifest = std::move(*fetched), .fresh = true};
  }
  Result<SignedList> fetched = fetch_signed_manifest(source, http);
  if (!fetched) return fail(std::move(fetched.error()));
  if (Status newer = refuse_rollback(source, fetched->manifest); !newer) {
    return fail(std::move(newer.error()));
  }
  return LoadedList{.manifest = std::move(fetched->manifest),
                    .fresh = true,
                    .signed_bytes = std::move(fetched->signed_bytes)};
}

// The copy saved for exactly the source's URL; with a key, only one whose saved bytes verify.
std::optional<Manifest> saved_copy(const ListSource& source) {
  if (!source.public_key) return load_manifest_cache(source);
  std::optional<SignedList> saved = load_signed_manifest_cache(source);
  if (!saved) return std::nullopt;
  return std::move(saved->manifest);
}

}  // namespace

Result<LoadedList> load_file_list(const ListSource& source, const HttpClientProfile& http,
                                  ListPreference preference) {
  if (source.refusal) return fail(*source.refusal);
  if (preference == ListPreference::Saved) {
    if (std::optional<Manifest> saved = saved_copy(source)) {
      return LoadedList{.manifest = std::move(*saved)};
    }
  }
  Result<LoadedList> fresh = fetch_fresh(source, http);
  if (fresh || preference == ListPreference::Saved) return fresh;
  std::optional<Manifest> saved = saved_copy(source);
  if (!saved) return fresh;
  return LoadedList{.manifest = std::move(*saved), .fresh_failure = std::move(fresh.error())};
}

void save_for_offline_use(const ListSource& source, const LoadedList& list) {
  if (!list.fresh) return;
  // The signed bytes first: manifest-cache.json names the URL they belong to.
  if (list.signed_bytes) {
    save_signed_manifest_cache(*list.signed_bytes);
    if (source.public_key) {
      remember_list_version(source.url, *source.public_key, list.manifest.built_at);
    }
  }
  save_manifest_cache(source.url, list.manifest);
}

}  // namespace zenthor
