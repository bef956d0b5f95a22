#include "core/sync/writer_lock.hpp"

#include "core/sync/destination_folder.hpp"

namespace zenthor {

Result<platform::FolderLock> lock_for_writing(const std::filesystem::path& folder) {
  auto lock = platform::try_lock_folder(folder);
  if (lock) return std::move(*lock);
  if (platform::is_lock_held_elsewhere(lock.error())) {
    return fail("another launcher is updating " + folder.string());
  }
  return fail(handle_error(lock.error(), folder, "lock " + folder.string()));
}

}  // namespace zenthor
