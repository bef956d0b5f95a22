#pragma once

// Sequential reading of one file, for hashing. Interrupted reads are retried here so callers only
// ever see real failures.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace zenthor::platform {

class FileReader {
 public:
  // Opens `path` for reading (following links).
  static std::expected<FileReader, std::error_code> open(const std::filesystem::path& path);

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Fills as much of `buffer` as one read gives; 0 at the end of the file.
  std::expected<std::size_t, std::error_code> read(std::span<std::byte> buffer);

 private:
  explicit FileReader(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zenthor::platform
