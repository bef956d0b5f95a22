#pragma once

// The hash-cache.json format: {"entries":{"<key>":{"size":N,"mtime_ns":N,"sha256":"<hex>"},...}}.
// "mtime_ns" can exceed 64 bits, so it is read and written as an exact decimal integer.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/sync/hash_cache.hpp"

namespace zenthor {

using CacheEntries = std::unordered_map<std::string, CacheEntry>;

// The entries of a hash-cache.json text, or nothing when the text is not a valid cache (bad
// JSON, text after the object, a key given twice, a missing member or a member of the wrong
// type).
std::optional<CacheEntries> parse_hash_cache(const std::string& text);

// The two readings parse_hash_cache is made of, apart for the tests and the fuzz target that hold
// the first to the second's values: the direct one gives nothing for the few valid texts it
// leaves to the exact one (a time past 64 bits, for one), which takes every valid cache.
std::optional<CacheEntries> parse_hash_cache_direct(const std::string& text);
std::optional<CacheEntries> parse_hash_cache_exact(const std::string& text);

// Compact JSON: no white space at all, entries in the map's iteration order.
std::string hash_cache_json(const CacheEntries& entries);

// Exact decimal text of a 128-bit value, and back (digits only; nothing on overflow).
std::string mtime_to_decimal(MtimeNs value);
std::optional<MtimeNs> mtime_from_decimal(std::string_view digits);

}  // namespace zenthor
