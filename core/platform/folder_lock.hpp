#pragma once

// One writer per folder: an advisory lock on a lock file in the folder. A second writer never
// waits; try_lock_folder fails at once with lock_held_elsewhere(). The lock belongs to the
// open file, so two writers in one process exclude each other just as two processes do, and
// the system drops it when its holder ends, however it ends.
//
// On Linux this is an open file description lock (F_OFD_SETLK) on kFolderLockFileName; on Windows
// the lock file is opened without sharing.

#include <expected>
#include <filesystem>
#include <system_error>

#include "core/platform/file_handle.hpp"

namespace zenthor::platform {

inline constexpr const char* kFolderLockFileName = ".zenthor-launcher.lock";

// Held while alive; released when dropped.
class FolderLock {
 public:
  explicit FolderLock(FileHandle file) : file_(std::move(file)) {}

 private:
  FileHandle file_;
};

// Locks `folder` for writing. The lock file is created when missing, never through a link; a
// link at `folder` itself is refused with link_refused().
std::expected<FolderLock, std::error_code> try_lock_folder(const std::filesystem::path& folder);

// The code of a folder another writer holds.
std::error_code lock_held_elsewhere();
bool is_lock_held_elsewhere(const std::error_code& code);

}  // namespace zenthor::platform
