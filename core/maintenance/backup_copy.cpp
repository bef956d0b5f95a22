/*
 * Copies files one at a time from the game folder into the backup folder, through folder handles
 * opened name by name from two resolved roots. bring_over uses enter_folder to reach the file's
 * folder on both sides, reusing the last folder pair, and skips files the backup already matches.
 * Any other file is written to a .part by copy_contents and renamed into place. copy_contents
 * prefers the kernel copy and switches to the 1 MiB buffer once the system reports it unsupported.
 */
#include "core/maintenance/backup_copy.hpp"

#include <cstdlib>
#include <string>

#include "core/platform/file_copy.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/resolved_path.hpp"

namespace fs = std::filesystem;

namespace zenthor {

namespace {

constexpr std::int64_t kSameTimeSeconds = 2;

Error system_error(std::error_code code, const std::string& context) {
  return Error::system(code).context(context);
}

// The destination's times within 2 seconds of the source's, exactly 2 s included.
bool same_time(const BackupFile& file, const platform::FileStatus& there) {
  // Example: source 100 s 0 ns and backup 101 s 999999999 ns are 1999999999 ns apart, within
  // 2000000000, so the same; a backup at 102 s 1 ns is 2000000001 apart, so the file is copied.
  // The caller must check file.mtime_seconds first.
  const std::int64_t nanos_apart =
      (there.mtime_seconds - *file.mtime_seconds) * 1'000'000'000 +
      (static_cast<std::int64_t>(there.mtime_nanoseconds) - file.mtime_nanoseconds);
  return std::llabs(nanos_apart) <= kSameTimeSeconds * 1'000'000'000;
}

}  // namespace

BackupCopier::BackupCopier(fs::path game_folder, fs::path backup_folder,
                           platform::FolderHandle source_root, platform::FolderHandle backup_root,
                           CancelFlag cancel)
    : game_folder_(std::move(game_folder)),
      backup_folder_(std::move(backup_folder)),
      source_root_(std::move(source_root)),
      backup_root_(std::move(backup_root)),
      cancel_(std::move(cancel)),
      buffer_(kChunkBytes) {}

Result<BackupCopier> BackupCopier::open(const fs::path& game_folder, const fs::path& backup_folder,
                                        CancelFlag cancel) {
  // The roots as the player named them may be links (a backup drive mounted elsewhere); they
  // are resolved once, and nothing below them is ever followed.
  const auto game = platform::resolved_path(game_folder);
  // A resolve failure names the folder as given; a later handle failure names the resolved folder.
  if (!game) return fail(system_error(game.error(), "open " + platform::path_to_utf8(game_folder)));
  const auto backup = platform::resolved_path(backup_folder);
  if (!backup) {
    return fail(system_error(backup.error(), "open " + platform::path_to_utf8(backup_folder)));
  }
  auto source_root = platform::FolderHandle::open(*game);
  if (!source_root)
    return fail(system_error(source_root.error(), "open " + platform::path_to_utf8(*game)));
  auto backup_root = platform::FolderHandle::open(*backup);
  if (!backup_root)
    return fail(system_error(backup_root.error(), "open " + platform::path_to_utf8(*backup)));
  // The unresolved paths are kept only to build message paths; all file access goes through the
  // handles.
  return BackupCopier(game_folder, backup_folder, std::move(*source_root), std::move(*backup_root),
                      std::move(cancel));
}

Status BackupCopier::enter_folder(const fs::path& relative_parent) {
  // Same parent as the last file: the open handles are reused, so a run of files in one folder is
  // not reopened.
  if (entered_ && entered_->native() == relative_parent.native()) return {};
  // Cleared before the walk, so a failure part-way leaves nothing entered and the next call walks
  // again from the roots.
  entered_.reset();
  source_folder_.reset();
  backup_folder_handle_.reset();

  std::optional<platform::FolderHandle> source;
  std::optional<platform::FolderHandle> backup;
  fs::path backup_path = backup_folder_;
  fs::path source_path = game_folder_;
  for (const fs::path& piece : relative_parent) {
    const std::string name = platform::path_to_utf8(piece);
    source_path /= piece;
    backup_path /= piece;
    // Each step opens from the previous handle, or from the root for the first piece; false on the
    // source side, true on the backup side, where missing folders are created.
    auto next_source = (source ? *source : source_root_).open_folder(name, false);
    if (!next_source)
      return fail(system_error(next_source.error(), "open " + platform::path_to_utf8(source_path)));
    auto next_backup = (backup ? *backup : backup_root_).open_folder(name, true);
    if (!next_backup) {
      return fail(
          system_error(next_backup.error(), "create " + platform::path_to_utf8(backup_path)));
    }
    source = std::move(*next_source);
    backup = std::move(*next_backup);
  }
  // An empty parent, for a file directly under the root, leaves both optionals empty, and
  // bring_over then uses the roots.
  if (source) source_folder_ = std::move(source);
  if (backup) backup_folder_handle_ = std::move(backup);
  entered_ = relative_parent;
  return {};
}

Result<BackupCopier::Outcome> BackupCopier::bring_over(
    const BackupFile& file, const std::function<void(std::uint64_t)>& on_bytes) {
  if (auto entered = enter_folder(file.relative.parent_path()); !entered) {
    return fail(std::move(entered.error()));
  }
  const platform::FolderHandle& from = source_folder_ ? *source_folder_ : source_root_;
  const platform::FolderHandle& into =
      backup_folder_handle_ ? *backup_folder_handle_ : backup_root_;
  const std::string name =
      platform::path_to_utf8(file.relative.filename());  // an unchanged file costs one query

  // All four must hold to skip: a regular file, the same size, a known source time, and times
  // within 2 s; a file with no recorded time is always copied.
  if (auto there = into.status_of(name); there && there->kind == platform::FileKind::Regular &&
                                         there->size == file.size && file.mtime_seconds &&
                                         same_time(file, *there)) {
    return Outcome::Unchanged;
  }
  const std::string part_name = name + ".part";
  const fs::path source_path = game_folder_ / file.relative;
  const fs::path destination = backup_folder_ / file.relative;
  const fs::path part_path =
      backup_folder_ / file.relative.parent_path() / platform::path_from_utf8(part_name);

  auto source = from.open_file(name, platform::FileOpen::Read);
  if (!source)
    return fail(system_error(source.error(), "open " + platform::path_to_utf8(source_path)));
  // Whatever holds the temporary name (a .part left by an earlier run, or a link planted there)
  // goes first; the file is then made new, so nothing that is not ours is ever written through.
  (void)into.remove_file(part_name);
  auto part = into.open_file(part_name, platform::FileOpen::CreateNew);
  if (!part) return fail(system_error(part.error(), "create " + platform::path_to_utf8(part_path)));

  auto copied = copy_contents(*source, *part, source_path, part_path, on_bytes);
  if (!copied) {
    if (cancel_.is_cancelled()) {
      // Only a cancel removes the unfinished file; after a read or write failure it stays and
      // the next run starts it over.
      part = std::unexpected(std::error_code());
      (void)into.remove_file(part_name);
    }
    return fail(std::move(copied.error()));
  }
  // A failure to set the time is ignored; the next run then sees differing times and copies the
  // file again.
  if (file.mtime_seconds) {
    (void)platform::set_modification_time(*part, *file.mtime_seconds, file.mtime_nanoseconds);
  }
  part = std::unexpected(std::error_code());  // closed before it is moved into place
  // A truthy error code from rename is the failure, and the .part then stays under its temporary
  // name.
  if (auto moved = into.rename(part_name, into, name); moved) {
    return fail(system_error(moved, "rename to " + platform::path_to_utf8(destination)));
  }
  return Outcome::Copied;
}

Result<std::uint64_t> BackupCopier::copy_contents(
    platform::FileHandle& source, platform::FileHandle& part, const fs::path& source_path,
    const fs::path& part_path, const std::function<void(std::uint64_t)>& on_bytes) {
  std::uint64_t total = 0;
  for (;;) {
    // Checked before every chunk, the first included, so a cancel takes effect within one chunk.
    if (cancel_.is_cancelled()) return fail("cancelled");
    std::size_t chunk = 0;
    bool copied_in_kernel = false;
    if (kernel_copy_) {
      auto moved = platform::copy_in_kernel(source, part, kChunkBytes);
      if (moved) {
        chunk = *moved;
        copied_in_kernel = true;
      } else if (platform::is_copy_unsupported(moved.error())) {
        kernel_copy_ = false;
      }
      // Any other failure is tried again through the buffer, which names the side that fails.
    }
    if (!copied_in_kernel) {
      auto read = source.read(buffer_);
      if (!read)
        return fail(system_error(read.error(), "read " + platform::path_to_utf8(source_path)));
      chunk = *read;
      if (chunk > 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), chunk);
        if (auto written = part.write_all(bytes); written) {
          return fail(system_error(written, "write " + platform::path_to_utf8(part_path)));
        }
      }
    }
    // A zero-byte chunk from either path marks the end of the source, so on_bytes never receives
    // zero.
    if (chunk == 0) return total;
    total += chunk;
    on_bytes(chunk);
  }
}

}  // namespace zenthor
