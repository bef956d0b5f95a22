#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/sync/hash_progress.hpp"

namespace zenthor {

// What a check found: the listed files to fetch (required and optional, each largest first),
// how many already match, and the stray archives in the mod folder.
struct SyncPlan {
  std::vector<FileEntry> to_download;
  std::vector<FileEntry> optional_to_download;
  std::vector<std::filesystem::path> strays;
  std::uint64_t up_to_date = 0;
  std::uint64_t optional_up_to_date = 0;

  friend bool operator==(const SyncPlan&, const SyncPlan&) = default;
};

// Compares the files under `mod_base` with the list through the hash cache. Reads only; any
// broken rule, link on the way or unreadable file fails the whole scan. The files the cache
// cannot vouch for are read after all others were looked at, so `on_progress` knows their count
// and bytes from the start, and several at once (see hash_files); `on_progress` is called on the
// calling thread.
Result<SyncPlan> scan_and_plan(const Manifest& manifest, const std::filesystem::path& mod_base,
                               HashCache& cache, const HashProgressFn& on_progress = {});

}  // namespace zenthor
