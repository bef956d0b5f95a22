#pragma once

// The Windows side of FileHandle and FolderHandle: an owned HANDLE. A file keeps its own read
// and write position, and every read and write names its offset, so that the positioned calls
// (read_at, write_all_at) never move the position of the sequential ones.

#include <windows.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/platform/file_status.hpp"
#include "core/platform/folder_handle.hpp"

namespace zenthor::platform {

struct NativeHandle {
  explicit NativeHandle(HANDLE owned) : handle(owned) {}
  NativeHandle(const NativeHandle&) = delete;
  NativeHandle& operator=(const NativeHandle&) = delete;
  ~NativeHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle = nullptr;
};

struct NativeFile : NativeHandle {
  NativeFile(HANDLE owned, bool appends) : NativeHandle(owned), append(appends) {}
  std::uint64_t position = 0;
  bool append = false;  // opened for appending: every write goes to the end
};

struct NativeFolder : NativeHandle {
  using NativeHandle::NativeHandle;
};

// Metadata of an open handle. A reparse point is a Link when its tag is a link's
// (reparse_tag.hpp); another reparse point is the file or folder it is.
std::expected<FileStatus, std::error_code> status_of_handle(HANDLE handle);

// The reparse tag of what an open handle opened; nothing when it is no reparse point.
std::expected<std::optional<std::uint32_t>, std::error_code> reparse_tag_of_handle(HANDLE handle);

// Whether the name at `path` itself is a reparse point whose tag is a link's, from the name's
// own attributes and the folder's listing: Wine opens a link made on the Linux side as its
// target even when asked for the link, but still lists the name as a reparse point (without a
// tag, which counts as a link).
bool name_is_link(const std::filesystem::path& path);

// The volume and file id that name one file on one machine.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::expected<FileIdentity, std::error_code> identity_of_handle(HANDLE handle);

}  // namespace zenthor::platform
