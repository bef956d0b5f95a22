#include "core/platform/file_handle.hpp"

#include <algorithm>
#include <limits>

#include "core/platform/handle_errors.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

// One read or write names at most this many bytes (the calls take a DWORD).
constexpr std::size_t kLargestStep = 1u << 30;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

std::expected<std::size_t, std::error_code> read_at_offset(HANDLE handle, std::uint64_t offset,
                                                           std::span<std::byte> buffer) {
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  const auto step = static_cast<DWORD>(std::min(buffer.size(), kLargestStep));
  if (!::ReadFile(handle, buffer.data(), step, &got, &where)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;  // at or past the end
    return std::unexpected(win32_error(error));
  }
  return static_cast<std::size_t>(got);
}

// Writes every byte from `offset` on; for a file opened to append, at its end whatever the
// offset says.
std::error_code write_all_from(const NativeFile& file, std::uint64_t offset, std::string_view bytes,
                               std::uint64_t* end = nullptr) {
  while (!bytes.empty()) {
    OVERLAPPED where = file.append ? at(std::numeric_limits<std::uint64_t>::max()) : at(offset);
    DWORD wrote = 0;
    const auto step = static_cast<DWORD>(std::min(bytes.size(), kLargestStep));
    if (!::WriteFile(file.handle, bytes.data(), step, &wrote, &where)) return last_win32_error();
    bytes.remove_prefix(wrote);
    offset += wrote;
  }
  if (end != nullptr) *end = offset;
  return {};
}

}  // namespace

std::expected<FileHandle, std::error_code> FileHandle::open_for_reading(
    const std::filesystem::path& path) {
  // A folder cannot be opened as a file at all; said the same way as any other non-file.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::unexpected(not_regular_file());
  }
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_win32_error());
  auto native = std::make_unique<NativeFile>(handle, false);
  // A console, a pipe or a device: never read from here.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return std::unexpected(not_regular_file());
  return FileHandle(std::move(native));
}

FileHandle::FileHandle(std::unique_ptr<NativeFile> native) : native_(std::move(native)) {}
FileHandle::FileHandle(FileHandle&& other) noexcept = default;
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept = default;
FileHandle::~FileHandle() = default;

std::expected<std::size_t, std::error_code> FileHandle::read(std::span<std::byte> buffer) {
  auto got = read_at_offset(native_->handle, native_->position, buffer);
  if (got) native_->position += *got;
  return got;
}

std::expected<std::size_t, std::error_code> FileHandle::read_at(std::uint64_t offset,
                                                                std::span<std::byte> buffer) const {
  return read_at_offset(native_->handle, offset, buffer);
}

std::error_code FileHandle::write_all(std::string_view bytes) {
  return write_all_from(*native_, native_->position, bytes, &native_->position);
}

std::error_code FileHandle::write_all_at(std::uint64_t offset, std::string_view bytes) {
  return write_all_from(*native_, offset, bytes);
}

std::error_code FileHandle::sync() {
  if (!::FlushFileBuffers(native_->handle)) return last_win32_error();
  return {};
}

void FileHandle::start_writeback() {
  // Windows has no call that starts a file's writeback without waiting for it; its cache
  // manager writes dirty pages behind on its own, so the flush before a rename finds less.
}

std::expected<FileStatus, std::error_code> FileHandle::status() const {
  return status_of_handle(native_->handle);
}

}  // namespace zenthor::platform
