/*
 * Implements FileHandle on POSIX over a file descriptor held in a NativeFile. Opening for reading
 * admits only regular files. Reads and writes retry when a signal interrupts them, writes loop
 * until every byte is taken, and the positioned forms leave the descriptor's own offset untouched.
 * status uses the same stat translation as the path lookups.
 */
#include "core/platform/file_handle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/handle_errors.hpp"
#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {

std::expected<FileHandle, std::error_code> FileHandle::open_for_reading(
    const std::filesystem::path& path) {
  int fd;
  do {
    // Non-blocking so that a pipe without a writer cannot hold the open; checked below.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno_code());
  auto native = std::make_unique<NativeFile>(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_code());
  // A folder opens read-only without error, and a FIFO opens at once because of O_NONBLOCK; both
  // are refused here, as are devices.
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_file());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FileHandle(std::move(native));
}

FileHandle::FileHandle(std::unique_ptr<NativeFile> native) : native_(std::move(native)) {}
FileHandle::FileHandle(FileHandle&& other) noexcept = default;
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept = default;
FileHandle::~FileHandle() = default;

std::expected<std::size_t, std::error_code> FileHandle::read(std::span<std::byte> buffer) {
  for (;;) {
    ssize_t n = ::read(native_->fd, buffer.data(), buffer.size());
    // 0 means end of file; a short count is returned as it is, not retried.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno_code());
  }
}

std::expected<std::size_t, std::error_code> FileHandle::read_at(std::uint64_t offset,
                                                                std::span<std::byte> buffer) const {
  for (;;) {
    // pread does not move the position that read() uses, so positioned and sequential reads can be
    // mixed.
    ssize_t n = ::pread(native_->fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno_code());
  }
}

std::error_code FileHandle::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(native_->fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_code();
    }
    // A short write is continued from the first byte not yet taken.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code FileHandle::write_all_at(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(native_->fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_code();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // The offset follows the bytes written, so a short pwrite resumes in the right place: for 10
    // bytes at offset 100 with 4 written, the next call writes 6 at 104.
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::error_code FileHandle::sync() {
  if (::fsync(native_->fd) != 0) return errno_code();
  return {};
}

// Only asks the kernel to start writing; any error is ignored and nothing is made durable, which
// is what sync() is for.
void FileHandle::start_writeback() {
  // The whole file (length 0: to its end); pages already on their way are not waited for.
  (void)::sync_file_range(native_->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::expected<FileStatus, std::error_code> FileHandle::status() const {
  struct stat st;
  if (::fstat(native_->fd, &st) != 0) return std::unexpected(errno_code());
  return status_from_stat(st);
}

}  // namespace zenthor::platform
