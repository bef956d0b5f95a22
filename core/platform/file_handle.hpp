#pragma once

// One open file. Move-only; closed when dropped. The system's descriptor stays inside the
// platform implementation.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "core/platform/file_status.hpp"

namespace zenthor::platform {

struct NativeFile;  // defined by the platform implementation

class FileHandle {
 public:
  // Opens `path` for reading, following links. Anything but a regular file is refused with
  // not_regular_file() without ever waiting on it (a pipe with no writer, a device).
  static std::expected<FileHandle, std::error_code> open_for_reading(
      const std::filesystem::path& path);

  explicit FileHandle(std::unique_ptr<NativeFile> native);
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Reads from the current position; 0 at the end. Interrupted reads are retried.
  std::expected<std::size_t, std::error_code> read(std::span<std::byte> buffer);
  // Reads at `offset` without moving the current position; 0 at the end.
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::byte> buffer) const;
  // Writes every byte; interrupted and short writes are continued.
  std::error_code write_all(std::string_view bytes);
  // Writes every byte at `offset` without moving the current position (several threads may
  // write different parts of one file at once).
  std::error_code write_all_at(std::uint64_t offset, std::string_view bytes);
  // Flushes the written data to the disk.
  std::error_code sync();
  // Asks the system to start writing the file's changed data to the disk now, without waiting:
  // a large file written this way is mostly on the disk by the time sync() is called, instead
  // of all of it waiting for that call. Best effort; nothing is reported.
  void start_writeback();
  // Metadata of the open file itself (whatever name it has now).
  std::expected<FileStatus, std::error_code> status() const;

  NativeFile& native() const { return *native_; }

 private:
  std::unique_ptr<NativeFile> native_;
};

}  // namespace zenthor::platform
