/*
 * Takes a folder's writer lock at once, never waiting, and words each way that can fail for the
 * player.
 */
#include "core/sync/writer_lock.hpp"

#include "core/platform/path_text.hpp"
#include "core/sync/destination_folder.hpp"

namespace zenthor {

Result<platform::FolderLock> lock_for_writing(const std::filesystem::path& folder) {
  auto lock = platform::try_lock_folder(folder);
  if (lock) return std::move(*lock);
  // A lock held by another process gets the busy message; any other failure carries the folder as
  // context.
  if (platform::is_lock_held_elsewhere(lock.error())) {
    return fail("another launcher is updating " + platform::path_to_utf8(folder));
  }
  return fail(handle_error(lock.error(), folder, "lock " + platform::path_to_utf8(folder)));
}

}  // namespace zenthor
