#include "core/platform/folder_lock.hpp"

#include <fcntl.h>

#include <cerrno>

#include "core/platform/folder_handle.hpp"
#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {

std::expected<FolderLock, std::error_code> try_lock_folder(const std::filesystem::path& folder) {
  auto opened = FolderHandle::open(folder);
  if (!opened) return std::unexpected(opened.error());
  // Append: an existing lock file is shared by every writer, never emptied or replaced.
  auto file = opened->open_file(kFolderLockFileName, FileOpen::Append);
  if (!file) return std::unexpected(file.error());

  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file
  // An open file description lock: bound to this open file, not to the process, so a second
  // lock from this same process conflicts too.
  if (::fcntl(file->native().fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EAGAIN || errno == EACCES) return std::unexpected(lock_held_elsewhere());
    return std::unexpected(errno_code());
  }
  return FolderLock(std::move(*file));
}

std::error_code lock_held_elsewhere() {
  return std::make_error_code(std::errc::resource_unavailable_try_again);
}

bool is_lock_held_elsewhere(const std::error_code& code) { return code == lock_held_elsewhere(); }

}  // namespace zenthor::platform
