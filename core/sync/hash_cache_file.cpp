#include "core/sync/hash_cache_file.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/foundation/json_direct.hpp"
#include "core/foundation/json_schema.hpp"

namespace zenthor {

namespace {

// The whole file: one object whose only member the program reads is "entries".
struct HashCacheFile {
  CacheEntries entries;
};

}  // namespace

// A digest in a cache file is a text of at most 64 characters.
template <>
struct json::Value<CachedDigest> {
  static std::string expected() { return "a text of at most 64 characters"; }
  static Status read_string(CachedDigest& out, std::string_view text) {
    if (text.size() > CachedDigest::kMaxLength) return fail("expected " + expected());
    out = text;
    return {};
  }
  static void write(Writer& w, const CachedDigest& digest) { w.string(digest.text()); }
};

template <>
struct json::Record<CacheEntry> {
  static constexpr std::string_view name = "CacheEntry";
  static constexpr std::tuple fields{
      json::required_field("size", &CacheEntry::size),
      json::required_field("mtime_ns", &CacheEntry::mtime_ns),
      json::required_field("sha256", &CacheEntry::sha256),
  };
};

template <>
struct json::Record<HashCacheFile> {
  static constexpr std::string_view name = "HashCacheFile";
  static constexpr std::tuple fields{json::required_field("entries", &HashCacheFile::entries)};
};

std::optional<CacheEntries> parse_hash_cache(const std::string& text) {
  auto file = json::read_as<HashCacheFile>(text);
  if (!file) return std::nullopt;
  return std::move(file->entries);
}

std::optional<CacheEntries> parse_hash_cache_direct(const std::string& text) {
  HashCacheFile file;
  if (!json::direct::read(text, text.capacity() - text.size(), file)) return std::nullopt;
  return std::move(file.entries);
}

std::optional<CacheEntries> parse_hash_cache_exact(const std::string& text) {
  HashCacheFile file;
  if (!json::read_exact(text, file)) return std::nullopt;
  return std::move(file.entries);
}

std::string hash_cache_json(const CacheEntries& entries) {
  // The same member as the record, written without copying the entries into one.
  json::Writer w(json::Layout::Compact);
  // About 64 bytes of names, numbers and punctuation around each entry's two texts.
  std::size_t expected = 64;
  for (const auto& [key, entry] : entries) expected += key.size() + entry.sha256.text().size() + 64;
  w.reserve(expected);
  w.begin_object();
  w.key("entries");
  json::write_value(w, entries);
  w.end_object();
  return w.take();
}

std::string mtime_to_decimal(MtimeNs value) { return json::decimal(value); }

std::optional<MtimeNs> mtime_from_decimal(std::string_view digits) {
  return json::whole_number(digits);
}

}  // namespace zenthor
