/*
 * Gives each file's SHA-256 digest, reusing a stored one while the file's size and modification
 * time still match. Entries come from the JSON cache file, read directly by load() or on another
 * thread by load_in_background(). Every member that touches the entries calls settle() first,
 * which waits for that reading and takes its result once. sha256_of() stats the file, looks it up,
 * and otherwise hashes and remembers it; save() writes atomically and clears the dirty flag that
 * remember() and clear() set.
 */
#include "core/sync/hash_cache.hpp"

#include <string>
#include <utility>

#include "core/foundation/alongside.hpp"
#include "core/foundation/file_io.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/hash_cache_file.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

FileStamp stamp_of(const platform::FileStatus& status) {
  return {status.size, mtime_ns_since_1970(status.mtime_seconds, status.mtime_nanoseconds)};
}

}  // namespace

MtimeNs mtime_ns_since_1970(std::int64_t seconds, std::uint32_t nanoseconds) {
  if (seconds < 0) return 0;  // the cache has no times before 1970
  // 2 seconds and 5 ns give 2'000'000'005; the 128-bit type holds any 64-bit seconds count without
  // overflow.
  return static_cast<MtimeNs>(seconds) * 1'000'000'000u + nanoseconds;
}

HashCache HashCache::load(const fs::path& path) {
  HashCache cache;
  auto text = read_file(path);
  // A missing file and damaged text both leave the cache empty and not dirty.
  if (!text) return cache;
  if (auto entries = parse_hash_cache(*text)) cache.entries_ = std::move(*entries);
  return cache;
}

HashCache HashCache::load_in_background(fs::path path) {
  HashCache cache;
  cache.loading_ =
      start_alongside([path = std::move(path)] { return std::move(load(path).entries_); });
  return cache;
}

void HashCache::settle() const {
  // get() leaves the future invalid, so the entries are taken only once and later calls do
  // nothing.
  if (loading_.valid()) entries_ = loading_.get();
}

Status HashCache::save(const fs::path& path) {
  settle();
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(Error::system(ec));
  }
  // On failure dirty_ stays set, so save_if_dirty() tries again.
  if (auto written = write_atomic(path, hash_cache_json(entries_)); !written) return written;
  dirty_ = false;
  return {};
}

Status HashCache::save_if_dirty(const fs::path& path) {
  if (!dirty_) return {};
  return save(path);
}

void HashCache::clear() {
  settle();
  entries_.clear();
  dirty_ = true;
}

Result<std::string> HashCache::sha256_of(std::string_view key, const fs::path& local_path) {
  auto status = platform::file_status(local_path);
  if (!status)
    return fail(
        Error::system(status.error()).context("stat " + platform::path_to_utf8(local_path)));
  // Taken before reading: a file changed while it is hashed then looks stale next time.
  const FileStamp stamp = stamp_of(*status);
  // Copied, since the view points into the map's entry.
  if (auto cached = cached_sha256(key, stamp)) return std::string(*cached);
  auto digest = file_sha256(local_path);
  // A failed hash is returned without touching the cache.
  if (digest) remember(key, stamp, *digest);
  return digest;
}

std::optional<std::string_view> HashCache::cached_sha256(std::string_view key,
                                                         const FileStamp& stamp) const {
  settle();
  // A check looks up every listed file: the key is copied into a reused string rather than a
  // new one per lookup (the map takes no string_view).
  thread_local std::string lookup;
  lookup.assign(key);
  auto found = entries_.find(lookup);
  if (found == entries_.end()) return std::nullopt;
  const CacheEntry& entry = found->second;
  if (entry.size != stamp.size || entry.mtime_ns != stamp.mtime_ns) return std::nullopt;
  // The view stays valid only until this entry is replaced or erased.
  return entry.sha256.text();
}

void HashCache::remember(std::string_view key, const FileStamp& stamp, std::string_view sha256) {
  settle();
  entries_.insert_or_assign(std::string(key), CacheEntry{stamp.size, stamp.mtime_ns, sha256});
  dirty_ = true;
}

void HashCache::record(std::string_view key, const fs::path& local_path, std::string_view sha256) {
  settle();
  auto status = platform::file_status(local_path);
  if (!status) return;
  remember(key, stamp_of(*status), sha256);
}

}  // namespace zenthor
