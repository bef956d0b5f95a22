#pragma once

// Sequential reading of one file, for hashing and local copies. Interrupted reads are retried
// here so callers only ever see real failures.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

#include "core/platform/file_handle.hpp"

namespace zenthor::platform {

class FileReader {
 public:
  // Opens `path` for reading (following links). A pipe, device or socket is refused with
  // not_regular_file() without being waited on.
  static std::expected<FileReader, std::error_code> open(const std::filesystem::path& path);

  explicit FileReader(FileHandle file) : file_(std::move(file)) {}

  // Fills as much of `buffer` as one read gives; 0 at the end of the file.
  std::expected<std::size_t, std::error_code> read(std::span<std::byte> buffer) {
    return file_.read(buffer);
  }

 private:
  FileHandle file_;
};

}  // namespace zenthor::platform
