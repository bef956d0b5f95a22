#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/foundation/error.hpp"

namespace zenthor {

// One file of the game folder as the scan found it.
struct BackupFile {
  std::filesystem::path relative;  // to the game folder
  std::uint64_t size = 0;
  // Seconds and nanoseconds since 1970, when the system gives them.
  std::optional<std::int64_t> mtime_seconds;
  std::uint32_t mtime_nanoseconds = 0;
};

struct BackupScan {
  std::vector<BackupFile> files;  // in the order the file system lists them
  std::uint64_t total_bytes = 0;
  std::uint64_t skipped = 0;  // links and what is not a regular file, each named in the log
};

// Walks `game_folder` without following links. Folders are descended into. A link (a Windows
// reparse point only when its tag is a link's: a deduplicated file or a cloud placeholder is a
// file like any other) is skipped, and so is a pipe, socket or device (copying one could block
// or never end): each with a log line naming it, and counted. The one-writer lock file is the
// launcher's own and left out silently. Errors: "scan the game folder" above the walk's error.
Result<BackupScan> scan_for_backup(const std::filesystem::path& game_folder);

}  // namespace zenthor
