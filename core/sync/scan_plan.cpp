#include "core/sync/scan_plan.hpp"

#include <algorithm>

#include "core/manifest/rules.hpp"
#include "core/platform/file_status.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/strays.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kModFolder = "mods/zenthor";

void sort_largest_first(std::vector<FileEntry>& files) {
  // Stable: equal sizes keep the file list's order.
  std::stable_sort(files.begin(), files.end(),
                   [](const FileEntry& a, const FileEntry& b) { return a.size > b.size; });
}

}  // namespace

Result<SyncPlan> scan_and_plan(const Manifest& manifest, const fs::path& mod_base,
                               HashCache& cache) {
  if (manifest.fs_game != kModFolder) {
    return fail("only the VELMORA mods/zenthor folder is supported");
  }

  SyncPlan plan;
  for (const FileEntry& entry : manifest.files) {
    if (auto allowed = check_client_path(entry.path); !allowed) return fail(allowed.error());
    if (auto safe = check_destination(mod_base, entry.path); !safe) return fail(safe.error());

    auto& missing = entry.optional ? plan.optional_to_download : plan.to_download;
    auto& matching = entry.optional ? plan.optional_up_to_date : plan.up_to_date;

    fs::path local = join_relative(mod_base, entry.path);
    auto status = platform::file_status(local);
    // A file of the wrong size is fetched again without being read.
    if (!status || status->size != entry.size) {
      missing.push_back(entry);
      continue;
    }
    auto digest = cache.sha256_of(entry.path, local);
    if (!digest) return fail(std::move(digest.error()));
    if (*digest == entry.sha256) {
      ++matching;
    } else {
      missing.push_back(entry);
    }
  }
  sort_largest_first(plan.to_download);
  sort_largest_first(plan.optional_to_download);

  plan.strays = find_strays(manifest, mod_base);
  return plan;
}

}  // namespace zenthor
