/*
 * Owns a write-only descriptor that appends to or truncates a file, which is created with mode
 * 0644 when missing. A move hands the descriptor over and leaves -1 behind, and the destructor and
 * move assignment read -1 as nothing to close.
 */
#include "core/platform/file_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zenthor::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<FileWriter, std::error_code> FileWriter::open(const std::filesystem::path& path,
                                                            Mode mode) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
  // Unlike the opens in the other files here, this open is not retried when a signal interrupts
  // it.
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return std::unexpected(last_error());
  return FileWriter(fd);
}

FileWriter::FileWriter(FileWriter&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  // Without this check, self-assignment would close the descriptor and then keep it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops over short writes; in Append mode each write lands at the file's current end.
std::error_code FileWriter::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code FileWriter::sync() {
  if (::fsync(fd_) != 0) return last_error();
  return {};
}

}  // namespace zenthor::platform
