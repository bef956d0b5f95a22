#include "core/maintenance/backup_scan.hpp"

#include <system_error>

#include "core/foundation/log.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/folder_lock.hpp"
#include "core/platform/path_text.hpp"

namespace fs = std::filesystem;

namespace zenthor {

namespace {

Error scan_error(std::error_code code, const fs::path& at) {
  return Error::system(code).context(platform::path_to_utf8(at)).context("scan the game folder");
}

}  // namespace

Result<BackupScan> scan_for_backup(const fs::path& game_folder) {
  BackupScan scan;
  std::error_code ec;
  // Each walked path is the folder as given, a separator (unless it ends with one), the rest.
  std::size_t prefix = game_folder.native().size();
  if (game_folder.has_filename()) ++prefix;
  fs::recursive_directory_iterator walk(game_folder, fs::directory_options::none, ec);
  if (ec) return fail(scan_error(ec, game_folder));
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
    if (ec) return fail(scan_error(ec, game_folder));
    const fs::path& path = walk->path();
    auto status = platform::link_status(path);
    if (!status) return fail(scan_error(status.error(), path));
    switch (status->kind) {
      case platform::FileKind::Directory:
        continue;
      case platform::FileKind::Link:
        // Never entered: the walk itself would take a Windows reparse point for a folder.
        walk.disable_recursion_pending();
        log_line("backup: skipped " + platform::path_to_utf8(path) + " (a link)");
        ++scan.skipped;
        continue;
      case platform::FileKind::Other:
        log_line("backup: skipped " + platform::path_to_utf8(path) + " (not a regular file)");
        ++scan.skipped;
        continue;
      case platform::FileKind::Regular:
        break;
    }
    if (path.filename() == platform::kFolderLockFileName) continue;
    BackupFile file;
    file.relative = path.native().substr(prefix);  // the walk keeps the folder as given
    file.size = status->size;
    file.mtime_seconds = status->mtime_seconds;
    file.mtime_nanoseconds = status->mtime_nanoseconds;
    scan.total_bytes += file.size;
    scan.files.push_back(std::move(file));
  }
  if (ec) return fail(scan_error(ec, game_folder));
  return scan;
}

}  // namespace zenthor
