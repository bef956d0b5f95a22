#pragma once

// One writer per mod folder: a download run, a move of strays (and a backup) hold the lock of
// the folder they write in for as long as they write. A second writer never waits; it is told
// at once that another launcher is busy there.

#include <filesystem>

#include "core/foundation/error.hpp"
#include "core/platform/folder_lock.hpp"

namespace zenthor {

// Locks `folder` (the mod base folder of a run). Errors: "another launcher is updating
// {folder}", "download destination contains a link: {folder}", "lock {folder}" above the
// system error.
Result<platform::FolderLock> lock_for_writing(const std::filesystem::path& folder);

}  // namespace zenthor
