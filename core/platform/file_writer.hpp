#pragma once

// Sequential writing of one file, for a download's partial file. The data can be flushed to the
// disk before the file is renamed into place, so a crash never leaves a renamed file whose
// bytes were still only in memory.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

class FileWriter {
 public:
  enum class Mode {
    Truncate,  // created when missing, emptied otherwise
    Append,    // created when missing, written after the bytes already there
  };

  static std::expected<FileWriter, std::error_code> open(const std::filesystem::path& path,
                                                         Mode mode);

  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // Writes every byte; interrupted and short writes are continued.
  std::error_code write_all(std::string_view bytes);
  // Flushes the written data to the disk.
  std::error_code sync();

 private:
  explicit FileWriter(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zenthor::platform
