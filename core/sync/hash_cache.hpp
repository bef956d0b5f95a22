#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/foundation/error.hpp"
#include "core/sync/file_hash.hpp"

namespace zenthor {

// Nanoseconds since 1970 need more than 64 bits to be exact for any time a file system can hold.
__extension__ using MtimeNs = unsigned __int128;

// A digest as the cache keeps it: 64 lower-case hexadecimal digits for every digest this program
// takes, but any text of up to 64 characters that a cache file holds. Kept in place, so that a
// cache of tens of thousands of entries needs no text of its own on the heap per entry.
class CachedDigest {
 public:
  static constexpr std::size_t kMaxLength = 64;

  CachedDigest() = default;
  // `text` must be at most kMaxLength characters; a longer one is refused when read from a file.
  CachedDigest(std::string_view text) { assign(text); }  // NOLINT: a digest's text is what it is
  CachedDigest(const char* text) : CachedDigest(std::string_view(text)) {}
  CachedDigest(const std::string& text) : CachedDigest(std::string_view(text)) {}

  void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxLength));
    text.copy(chars_.data(), length_);
  }
  std::string_view text() const { return {chars_.data(), length_}; }

  friend bool operator==(const CachedDigest& a, const CachedDigest& b) {
    return a.text() == b.text();
  }

 private:
  std::array<char, kMaxLength> chars_{};
  std::uint8_t length_ = 0;
};

struct CacheEntry {
  std::uint64_t size = 0;
  MtimeNs mtime_ns = 0;  // 0 for a time before 1970
  CachedDigest sha256;

  friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

// Nanoseconds since 1970 of a time given as whole seconds (negative before 1970) and
// nanoseconds; every time before 1970 gives 0.
MtimeNs mtime_ns_since_1970(std::int64_t seconds, std::uint32_t nanoseconds);

// A file's size and last-write time, the two things a cached digest is trusted on.
struct FileStamp {
  std::uint64_t size = 0;
  MtimeNs mtime_ns = 0;
};

// Remembers each file's digest with the size and modification time it was taken at, so an
// unchanged file is never read twice. Stored as hash-cache.json; a plain value owned by one
// thread at a time (the GUI thread, or the check job while it runs).
class HashCache {
 public:
  // Never fails: a missing or damaged file gives an empty, clean cache.
  static HashCache load(const std::filesystem::path& path);
  // The same, read on a thread of its own: the first use of the cache waits for the reading to
  // end, while the program goes on meanwhile (a large cache takes tens of milliseconds).
  static HashCache load_in_background(std::filesystem::path path);

  // Writes the compact JSON atomically (through hash-cache.tmp) and clears `dirty`; a failure
  // leaves the old file and the dirty flag as they were.
  Status save(const std::filesystem::path& path);
  Status save_if_dirty(const std::filesystem::path& path);
  void clear();

  // The cached digest when size and modification time still match, else hashes the file and
  // records it. Errors: "stat {path}" or file_sha256's errors; the cache is then unchanged.
  Result<std::string> sha256_of(std::string_view key, const std::filesystem::path& local_path);
  // Stores a digest the caller has just taken, with the stamp it read before reading the file
  // (a file changed while it was read then looks stale next time).
  void remember(std::string_view key, const FileStamp& stamp, std::string_view sha256);
  // The digest stored for `key` when it was taken at exactly this size and time, else nothing.
  std::optional<std::string_view> cached_sha256(std::string_view key, const FileStamp& stamp) const;
  // Stores a digest obtained elsewhere (a verified download) with the file's current size and
  // time; does nothing when the file cannot be inspected.
  void record(std::string_view key, const std::filesystem::path& local_path,
              std::string_view sha256);

  bool dirty() const { return dirty_; }
  const std::unordered_map<std::string, CacheEntry>& entries() const {
    settle();
    return entries_;
  }

 private:
  // Takes the entries of a reading in the background, once it has ended.
  void settle() const;

  mutable std::unordered_map<std::string, CacheEntry> entries_;
  mutable std::future<std::unordered_map<std::string, CacheEntry>> loading_;
  bool dirty_ = false;
};

}  // namespace zenthor
