#include "core/sync/hash_cache_file.hpp"

#include <string_view>
#include <tuple>

#include "core/foundation/json_schema.hpp"

namespace zenthor {

namespace {

// The whole file: one object whose only member the program reads is "entries".
struct HashCacheFile {
  CacheEntries entries;
};

}  // namespace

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

std::optional<CacheEntries> parse_hash_cache(std::string_view text) {
  auto file = json::read_as<HashCacheFile>(text);
  if (!file) return std::nullopt;
  return std::move(file->entries);
}

std::string hash_cache_json(const CacheEntries& entries) {
  // The same member as the record, written without copying the entries into one.
  json::Writer w(json::Layout::Compact);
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
