#pragma once

// File metadata as the sync code needs it: size, kind and the last-write time split into whole
// seconds and nanoseconds since 1970 (negative seconds before 1970).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace zenthor::platform {

enum class FileKind { Regular, Directory, Link, Other };

struct FileStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
  std::uint32_t mtime_nanoseconds = 0;  // 0..999,999,999, added to mtime_seconds
};

// Metadata of `path`, following links (stat). The kind is never Link.
std::expected<FileStatus, std::error_code> file_status(const std::filesystem::path& path);

// Metadata of `path` itself without following a link (lstat): the kind is Link for a symbolic
// link (on Windows, a reparse point whose tag is a link's: reparse_tag.hpp), whose size and time
// are then the link's own.
std::expected<FileStatus, std::error_code> link_status(const std::filesystem::path& path);

}  // namespace zenthor::platform
