#include "core/sync/scan_plan.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/manifest/rules.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/strays.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

void sort_largest_first(std::vector<FileEntry>& files) {
  // Stable: equal sizes keep the file list's order.
  std::stable_sort(files.begin(), files.end(),
                   [](const FileEntry& a, const FileEntry& b) { return a.size > b.size; });
}

}  // namespace

Result<SyncPlan> scan_and_plan(const Manifest& manifest, const fs::path& mod_base, HashCache& cache,
                               const HashProgressFn& on_progress) {
  if (manifest.fs_game != kModFolder) {
    return fail("only the VELMORA mods/zenthor folder is supported");
  }

  // First every listed file is looked at; the ones the cache cannot vouch for wait to be read,
  // so their count and size are known before the first byte. A broken rule stops the look but
  // is reported only after the files listed before it were read, as a one-pass scan would.
  enum class Verdict { Missing, Matching, Unread };
  std::vector<Verdict> verdicts(manifest.files.size(), Verdict::Missing);
  struct Unread {
    std::size_t index;
    fs::path local;
    FileStamp stamp;
  };
  std::vector<Unread> unread;
  HashProgress progress;
  std::optional<Error> stopped;

  FolderLinkGuard guard(mod_base);
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const FileEntry& entry = manifest.files[i];
    if (auto allowed = check_client_path(entry.path); !allowed) {
      stopped = std::move(allowed.error());
      break;
    }
    if (auto safe = guard.check_folders(entry.path); !safe) {
      stopped = std::move(safe.error());
      break;
    }

    // One look at the file without following links serves both the link check and, since it
    // is then no link, the size and time.
    auto status = guard.file_status(entry.path);
    if (!status) {
      if (status.error() == std::errc::no_such_file_or_directory) continue;
      stopped =
          Error::system(status.error())
              .context("inspect " + platform::path_to_utf8(join_relative(mod_base, entry.path)));
      break;
    }
    if (status->kind == platform::FileKind::Link) {
      stopped = Error("download destination contains a link: " +
                      platform::path_to_utf8(join_relative(mod_base, entry.path)));
      break;
    }
    // A pipe, device or folder at a listed path is never read (a pipe would never answer); the
    // download replaces it, or says why it cannot. A file of the wrong size is fetched again
    // without being read.
    if (status->kind != platform::FileKind::Regular || status->size != entry.size) continue;

    FileStamp stamp{status->size,
                    mtime_ns_since_1970(status->mtime_seconds, status->mtime_nanoseconds)};
    if (const std::string* cached = cache.cached_sha256(entry.path, stamp)) {
      verdicts[i] = *cached == entry.sha256 ? Verdict::Matching : Verdict::Missing;
      continue;
    }
    verdicts[i] = Verdict::Unread;
    unread.push_back(Unread{i, join_relative(mod_base, entry.path), stamp});
    ++progress.files_total;
    progress.bytes_total += stamp.size;
  }

  if (on_progress && !unread.empty()) on_progress(progress);
  for (const Unread& file : unread) {
    const FileEntry& entry = manifest.files[file.index];
    const std::uint64_t bytes_before = progress.bytes_done;
    auto digest = cache.sha256_of(entry.path, file.local, file.stamp, [&](std::size_t bytes) {
      // A file that grows while it is read never pushes the count past its listed size.
      progress.bytes_done = std::min(progress.bytes_done + bytes, bytes_before + file.stamp.size);
      if (on_progress) on_progress(progress);
    });
    if (!digest) return fail(std::move(digest.error()));
    verdicts[file.index] = *digest == entry.sha256 ? Verdict::Matching : Verdict::Missing;
    ++progress.files_done;
    progress.bytes_done = bytes_before + file.stamp.size;
    if (on_progress) on_progress(progress);
  }
  if (stopped) return fail(std::move(*stopped));

  SyncPlan plan;
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const FileEntry& entry = manifest.files[i];
    if (verdicts[i] == Verdict::Matching) {
      ++(entry.optional ? plan.optional_up_to_date : plan.up_to_date);
    } else {
      (entry.optional ? plan.optional_to_download : plan.to_download).push_back(entry);
    }
  }
  sort_largest_first(plan.to_download);
  sort_largest_first(plan.optional_to_download);

  plan.strays = find_strays(manifest, mod_base);
  return plan;
}

}  // namespace zenthor
