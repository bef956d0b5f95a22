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
  FolderLinkGuard guard(mod_base);
  for (const FileEntry& entry : manifest.files) {
    if (auto allowed = check_client_path(entry.path); !allowed) return fail(allowed.error());
    if (auto safe = guard.check_folders(entry.path); !safe) return fail(safe.error());

    auto& missing = entry.optional ? plan.optional_to_download : plan.to_download;
    auto& matching = entry.optional ? plan.optional_up_to_date : plan.up_to_date;

    // One look at the file without following links serves both the link check and, since it
    // is then no link, the size and time.
    fs::path local = join_relative(mod_base, entry.path);
    auto status = platform::link_status(local);
    if (!status) {
      if (status.error() == std::errc::no_such_file_or_directory) {
        missing.push_back(entry);
        continue;
      }
      return fail(Error::system(status.error()).context("inspect " + local.string()));
    }
    if (status->kind == platform::FileKind::Link) {
      return fail("download destination contains a link: " + local.string());
    }
    // A pipe, device or folder at a listed path is never read (a pipe would never answer); the
    // download replaces it, or says why it cannot.
    if (status->kind != platform::FileKind::Regular) {
      missing.push_back(entry);
      continue;
    }
    // A file of the wrong size is fetched again without being read.
    if (status->size != entry.size) {
      missing.push_back(entry);
      continue;
    }
    FileStamp stamp{status->size,
                    mtime_ns_since_1970(status->mtime_seconds, status->mtime_nanoseconds)};
    auto digest = cache.sha256_of(entry.path, local, stamp);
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
