#include "core/platform/folder_lock.hpp"

#include <winternl.h>

#include "core/platform/folder_handle.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/nt_files.hpp"

namespace zenthor::platform {

std::expected<FolderLock, std::error_code> try_lock_folder(const std::filesystem::path& folder) {
  auto opened = FolderHandle::open(folder);
  if (!opened) return std::unexpected(opened.error());
  // The lock is the open file itself: opened without sharing, a second open of it (from this
  // process or another) fails at once with a sharing violation, and the system closes it when
  // its holder ends. An existing lock file is kept, never emptied or replaced.
  auto file = open_relative(opened->native().handle, kFolderLockFileName,
                            {.access = GENERIC_READ | FILE_APPEND_DATA,
                             .share = 0,
                             .disposition = FILE_OPEN_IF,
                             .options = FILE_NON_DIRECTORY_FILE});
  if (!file) {
    if (file.error() == std::errc::device_or_resource_busy) {
      return std::unexpected(lock_held_elsewhere());
    }
    if (auto status = opened->status_of(kFolderLockFileName);
        status && status->kind == FileKind::Link) {
      return std::unexpected(link_refused());
    }
    return std::unexpected(file.error());
  }
  auto native = std::make_unique<NativeFile>(*file, true);
  auto status = status_of_handle(*file);
  if (!status) return std::unexpected(status.error());
  if (status->kind == FileKind::Link) return std::unexpected(link_refused());
  if (opens_may_follow_links()) {
    auto itself = is_entry_itself(opened->native().handle, kFolderLockFileName, *file);
    if (!itself) return std::unexpected(itself.error());
    if (!*itself) return std::unexpected(link_refused());  // Wine followed a link
  }
  return FolderLock(FileHandle(std::move(native)));
}

std::error_code lock_held_elsewhere() {
  return std::make_error_code(std::errc::resource_unavailable_try_again);
}

bool is_lock_held_elsewhere(const std::error_code& code) { return code == lock_held_elsewhere(); }

}  // namespace zenthor::platform
