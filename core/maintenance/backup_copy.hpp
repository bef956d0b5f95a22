#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/error.hpp"
#include "core/maintenance/backup_scan.hpp"
#include "core/platform/folder_handle.hpp"

namespace zenthor {

// Brings the game folder's files into the backup folder one at a time. Both trees are reached
// through folder handles opened name by name, so a link planted anywhere below either root is
// never followed: not at a folder, not at the destination (replaced by the rename), not at the
// temporary file (removed, then the file is created new).
class BackupCopier {
 public:
  static constexpr std::size_t kChunkBytes = 1 << 20;  // also the one read buffer's size

  // Errors: "open {folder}" when a root cannot be opened.
  static Result<BackupCopier> open(const std::filesystem::path& game_folder,
                                   const std::filesystem::path& backup_folder, CancelFlag cancel);

  // What happened to one file.
  enum class Outcome { Copied, Unchanged };

  // Leaves the file alone when the backup already has it (same size, times at most 2 s apart),
  // else copies it through "{name}.part" and renames that into place. `on_bytes` is called after
  // each chunk with the chunk's size. A cancel seen before a chunk removes the .part and fails
  // with "cancelled".
  Result<Outcome> bring_over(const BackupFile& file,
                             const std::function<void(std::uint64_t)>& on_bytes);

 private:
  BackupCopier(std::filesystem::path game_folder, std::filesystem::path backup_folder,
               platform::FolderHandle source_root, platform::FolderHandle backup_root,
               CancelFlag cancel);

  // The folders holding `relative`'s file on both sides (the backup side created when missing),
  // kept while the following files are in the same folder.
  Status enter_folder(const std::filesystem::path& relative_parent);
  Result<std::uint64_t> copy_contents(platform::FileHandle& source, platform::FileHandle& part,
                                      const std::filesystem::path& source_path,
                                      const std::filesystem::path& part_path,
                                      const std::function<void(std::uint64_t)>& on_bytes);

  std::filesystem::path game_folder_;
  std::filesystem::path backup_folder_;
  platform::FolderHandle source_root_;
  platform::FolderHandle backup_root_;
  CancelFlag cancel_;
  std::vector<std::byte> buffer_;
  bool kernel_copy_ = true;  // until the system says it cannot copy between these trees

  std::optional<std::filesystem::path> entered_;
  std::optional<platform::FolderHandle> source_folder_;
  std::optional<platform::FolderHandle> backup_folder_handle_;
};

}  // namespace zenthor
