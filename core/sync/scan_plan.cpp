#include "core/sync/scan_plan.hpp"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/foundation/alongside.hpp"
#include "core/manifest/rules.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/parallel_hash.hpp"
#include "core/sync/strays.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

// A large list is looked at by several threads, each over its own part: a warm check is mostly
// one metadata look per file, which the system answers on every core at once.
constexpr std::size_t kFilesPerLooker = 2048;
constexpr unsigned kMostLookers = 4;

void sort_largest_first(std::vector<FileEntry>& files) {
  // Stable: equal sizes keep the file list's order.
  std::stable_sort(files.begin(), files.end(),
                   [](const FileEntry& a, const FileEntry& b) { return a.size > b.size; });
}

enum class Verdict { Missing, Matching, Unread };

// What a look at a part of the list found, up to the first broken rule in it.
struct Looks {
  std::vector<Verdict> verdicts;  // one per file of the part
  // The size and time of each regular file of the listed size (the ones that may match).
  std::vector<std::optional<FileStamp>> stamps;
  std::size_t looked = 0;  // files of the part looked at before `stopped`
  std::optional<Error> stopped;
};

// Looks at the files [first, last) of the list on the disk. Reads only.
Looks look_at(const Manifest& manifest, std::size_t first, std::size_t last,
              const fs::path& mod_base) {
  Looks looks;
  looks.verdicts.assign(last - first, Verdict::Missing);
  looks.stamps.resize(last - first);
  FolderLinkGuard guard(mod_base);
  for (std::size_t i = first; i < last; ++i, ++looks.looked) {
    const FileEntry& entry = manifest.files[i];
    if (auto allowed = check_client_path(entry.path); !allowed) {
      looks.stopped = std::move(allowed.error());
      break;
    }
    if (auto safe = guard.check_folders(entry.path); !safe) {
      looks.stopped = std::move(safe.error());
      break;
    }

    // One look at the file without following links serves both the link check and, since it
    // is then no link, the size and time.
    auto status = guard.file_status(entry.path);
    if (!status) {
      if (status.error() == std::errc::no_such_file_or_directory) continue;
      looks.stopped =
          Error::system(status.error())
              .context("inspect " + platform::path_to_utf8(join_relative(mod_base, entry.path)));
      break;
    }
    if (status->kind == platform::FileKind::Link) {
      looks.stopped = Error("download destination contains a link: " +
                            platform::path_to_utf8(join_relative(mod_base, entry.path)));
      break;
    }
    // A pipe, device or folder at a listed path is never read (a pipe would never answer); the
    // download replaces it, or says why it cannot. A file of the wrong size is fetched again
    // without being read.
    if (status->kind != platform::FileKind::Regular || status->size != entry.size) continue;
    looks.stamps[i - first] = FileStamp{
        status->size, mtime_ns_since_1970(status->mtime_seconds, status->mtime_nanoseconds)};
  }
  return looks;
}

// Asks the cache about each file of the part that may match: matching, or to be read.
void look_up(const Manifest& manifest, std::size_t first, Looks& looks, const HashCache& cache) {
  for (std::size_t j = 0; j < looks.looked; ++j) {
    if (!looks.stamps[j]) continue;
    const FileEntry& entry = manifest.files[first + j];
    const auto cached = cache.cached_sha256(entry.path, *looks.stamps[j]);
    if (!cached) {
      looks.verdicts[j] = Verdict::Unread;
    } else if (*cached == entry.sha256) {
      looks.verdicts[j] = Verdict::Matching;
    }
  }
}

// The whole list looked at, in parts side by side when it is large; the parts in list order.
// The disk is looked at while the cache may still be being read; the cache is asked once it is
// in, which this thread waits for.
std::vector<Looks> look_at_all(const Manifest& manifest, const fs::path& mod_base,
                               HashCache& cache) {
  const std::size_t files = manifest.files.size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts =
      std::clamp<std::size_t>(files / kFilesPerLooker, 1, std::min(cores, kMostLookers));
  auto bounds = [&](std::size_t part) { return files * part / parts; };

  // Whether the lookers may ask the cache: yes once this thread has taken it in; no on any way
  // out of here before that (the helpers are then waited for, and must not wait for ever).
  std::promise<bool> cache_in;
  const std::shared_future<bool> cache_ready = cache_in.get_future().share();
  auto look_at_part = [&manifest, &mod_base, &cache, cache_ready, bounds](std::size_t part) {
    Looks looks = look_at(manifest, bounds(part), bounds(part + 1), mod_base);
    if (cache_ready.get()) look_up(manifest, bounds(part), looks, cache);
    return looks;
  };
  std::vector<std::future<Looks>> helpers;
  struct Answer {  // declared after the helpers: given before they are waited for
    std::promise<bool>& promise;
    bool given = false;
    void give(bool may_ask) {
      if (!std::exchange(given, true)) promise.set_value(may_ask);
    }
    ~Answer() { give(false); }
  } answer{cache_in};
  for (std::size_t part = 1; part < parts; ++part) {
    helpers.push_back(start_alongside([look_at_part, part] { return look_at_part(part); }));
  }
  std::vector<Looks> looks;
  looks.push_back(look_at(manifest, 0, bounds(1), mod_base));
  (void)cache.entries();  // waits for a cache still being read, before the lookers share it
  answer.give(true);
  look_up(manifest, 0, looks.back(), cache);
  for (auto& helper : helpers) looks.push_back(helper.get());
  return looks;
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
  std::vector<Verdict> verdicts(manifest.files.size(), Verdict::Missing);
  struct Unread {
    std::size_t index;
    FileStamp stamp;
  };
  std::vector<Unread> unread;
  std::vector<FileToHash> to_hash;  // the same files, for the hashers
  std::optional<Error> stopped;

  // The folder is listed for strays meanwhile; they count only when the scan succeeds.
  auto strays = start_alongside([&manifest, &mod_base] { return find_strays(manifest, mod_base); });
  std::size_t index = 0;
  for (Looks& part : look_at_all(manifest, mod_base, cache)) {
    for (std::size_t j = 0; j < part.looked; ++j, ++index) {
      verdicts[index] = part.verdicts[j];
      if (part.verdicts[j] != Verdict::Unread) continue;
      const FileStamp& stamp = *part.stamps[j];
      unread.push_back(Unread{index, stamp});
      to_hash.push_back(
          FileToHash{join_relative(mod_base, manifest.files[index].path), stamp.size});
    }
    if (part.stopped) {
      stopped = std::move(part.stopped);
      break;
    }
  }

  // The files the cache cannot vouch for are read side by side; the first failure in list
  // order fails the scan, as reading them one after the other would have.
  FileDigests digests = hash_files(to_hash, on_progress);
  for (std::size_t i = 0; i < unread.size(); ++i) {
    const FileEntry& entry = manifest.files[unread[i].index];
    Result<std::string>& digest = *digests[i];  // every file before the first failure has one
    if (!digest) return fail(std::move(digest.error()));
    cache.remember(entry.path, unread[i].stamp, *digest);
    verdicts[unread[i].index] = *digest == entry.sha256 ? Verdict::Matching : Verdict::Missing;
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

  plan.strays = strays.get();
  return plan;
}

}  // namespace zenthor
