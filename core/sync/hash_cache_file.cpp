#include "core/sync/hash_cache_file.hpp"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/foundation/json_schema.hpp"

namespace zenthor {

namespace {

// The whole file: one object whose only member the program reads is "entries".
struct HashCacheFile {
  CacheEntries entries;
};

// The text of a string where it lies in the document, when it holds no escape (this program
// writes none in keys and digests); nothing otherwise. The parser has already found every string
// closed and valid UTF-8 without control characters, so the closing quote is there.
std::optional<std::string_view> plain_text(simdjson::ondemand::raw_json_string raw) {
  const char* const begin = raw.raw();
  const char* end = begin;
  while (*end != '"' && *end != '\\') ++end;
  if (*end == '\\') return std::nullopt;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// One entry as hash_cache_json writes it: each of the three members once, nothing else, and a
// time that fits in 64 bits. False for anything else.
bool read_entry(simdjson::ondemand::object record, CacheEntry& entry) {
  enum : unsigned { kSize = 1, kTime = 2, kDigest = 4 };
  unsigned seen = 0;
  for (auto member : record) {
    simdjson::ondemand::field field;
    if (std::move(member).get(field) != simdjson::SUCCESS) return false;
    simdjson::ondemand::value& value = field.value();
    unsigned which = 0;
    simdjson::error_code error = simdjson::INCORRECT_TYPE;
    if (field.key() == "size") {
      which = kSize;
      error = value.get_uint64().get(entry.size);
    } else if (field.key() == "mtime_ns") {
      which = kTime;
      std::uint64_t time = 0;
      error = value.get_uint64().get(time);
      entry.mtime_ns = time;
    } else if (field.key() == "sha256") {
      which = kDigest;
      simdjson::ondemand::raw_json_string raw;
      error = value.get_raw_json_string().get(raw);
      const auto digest = error == simdjson::SUCCESS ? plain_text(raw) : std::nullopt;
      if (!digest || digest->size() > CachedDigest::kMaxLength) return false;
      entry.sha256.assign(*digest);
    }
    if (error != simdjson::SUCCESS || (seen & which) != 0) return false;
    seen |= which;
  }
  return seen == (kSize | kTime | kDigest);
}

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
  // Every cache this program wrote takes the quick reading; the general one has the last word.
  if (auto entries = parse_hash_cache_as_written(text)) return entries;
  return parse_hash_cache_any_layout(text);
}

// Read straight into the map by simdjson's on-demand parser, in place when the string has room
// after the text.
std::optional<CacheEntries> parse_hash_cache_as_written(const std::string& text) {
  simdjson::ondemand::parser parser;
  simdjson::padded_string copy;
  simdjson::ondemand::document document;
  auto error = parser.iterate(text).get(document);
  if (error == simdjson::INSUFFICIENT_PADDING) {
    copy = simdjson::padded_string(text);
    error = parser.iterate(copy).get(document);
  }
  simdjson::ondemand::object root;
  if (error != simdjson::SUCCESS || document.get_object().get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  CacheEntries entries;
  bool seen_entries = false;
  for (auto member : root) {
    std::string_view key;
    simdjson::ondemand::object listed;
    if (member.unescaped_key().get(key) != simdjson::SUCCESS || key != "entries" || seen_entries ||
        member.value().get_object().get(listed) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    seen_entries = true;
    // About 150 bytes an entry: the map is sized once rather than rehashed as it grows.
    entries.reserve(text.size() / 150);
    for (auto listed_entry : listed) {
      simdjson::ondemand::field field;
      simdjson::ondemand::object record;
      if (std::move(listed_entry).get(field) != simdjson::SUCCESS) return std::nullopt;
      const auto path = plain_text(field.key());
      if (!path) return std::nullopt;
      // Read into its place in the map; a key given twice is the general reader's to judge.
      const auto [slot, added] = entries.try_emplace(std::string(*path));
      if (!added || field.value().get_object().get(record) != simdjson::SUCCESS ||
          !read_entry(record, slot->second)) {
        return std::nullopt;
      }
    }
  }
  // At the end of the text the document has no location left: anything else is text after it.
  if (!seen_entries || document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    return std::nullopt;
  }
  return entries;
}

std::optional<CacheEntries> parse_hash_cache_any_layout(const std::string& text) {
  auto file = json::read_as<HashCacheFile>(text);
  if (!file) return std::nullopt;
  return std::move(file->entries);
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
