/*
 * Reads file metadata on Windows: kind, size and modification time from an open handle, with links
 * told apart by their reparse tag. Paths are opened for attributes only, either following a final
 * reparse point or opening it as itself, and the handle's information gives the status. A handle's
 * volume serial number and file index give its identity. Under Wine a link made on the Linux side
 * is checked again through the name's attributes and its directory listing.
 */
#include "core/platform/file_status.hpp"

#include "core/platform/reparse_tag.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

// FILETIME counts 100 ns steps from 1601; the program counts from 1970.
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

void set_time(FileStatus& status, const FILETIME& time) {
  const auto ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime) -
      kTicksFrom1601To1970;
  // C++ division truncates towards zero, so a time before 1970 needs the fix below: ticks -15
  // gives 0 and -15, corrected to seconds -1 and rest 9'999'985, that is 999'998'500 nanoseconds.
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {  // round towards the past, as the nanoseconds are added
    rest += kTicksPerSecond;
    --seconds;
  }
  status.mtime_seconds = seconds;
  status.mtime_nanoseconds = static_cast<std::uint32_t>(rest * 100);
}

// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file; link_status adds
// FILE_FLAG_OPEN_REPARSE_POINT so the final name is not followed.
std::expected<FileStatus, std::error_code> status_of_path(const std::filesystem::path& path,
                                                          DWORD extra_flags) {
  // Metadata only: opened without asking to read or write, shared with everyone.
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extra_flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(win32_path_error(::GetLastError(), path));
  }
  NativeHandle owned(handle);
  return status_of_handle(handle);
}

}  // namespace

std::expected<std::optional<std::uint32_t>, std::error_code> reparse_tag_of_handle(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    return std::unexpected(last_win32_error());
  }
  // A handle that is no reparse point has no tag.
  if (!(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  return info.ReparseTag;
}

bool name_is_link(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  // The listing gives the tag in dwReserved0.
  WIN32_FIND_DATAW found;
  HANDLE find =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  // When the listing cannot be read, the name's reparse attribute alone makes it a link.
  if (find == INVALID_HANDLE_VALUE) return true;
  ::FindClose(find);
  // A link when the listing does not show the reparse flag the attributes had, or when the
  // listing's tag is a link's.
  return !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         reparse_tag_is_link(found.dwReserved0);
}

std::expected<FileStatus, std::error_code> status_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return std::unexpected(last_win32_error());
  bool link = false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    auto tag = reparse_tag_of_handle(handle);
    if (!tag) return std::unexpected(tag.error());
    // An empty tag answer also counts as a link; other tags, such as a deduplicated file, keep the
    // kind of what the handle holds.
    link = !*tag || reparse_tag_is_link(**tag);
  }
  // When no branch applies, such as a handle not on a disk, kind keeps FileStatus's default.
  FileStatus status;
  if (link) {
    status.kind = FileKind::Link;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::Directory;
  } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
    status.kind = FileKind::Regular;
  }
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  set_time(status, info.ftLastWriteTime);
  return status;
}

std::expected<FileIdentity, std::error_code> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return std::unexpected(last_win32_error());
  // Two handles to the same file on the same volume give equal identities, whatever names they
  // were opened by.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::expected<FileStatus, std::error_code> file_status(const std::filesystem::path& path) {
  return status_of_path(path, 0);
}

std::expected<FileStatus, std::error_code> link_status(const std::filesystem::path& path) {
  auto status = status_of_path(path, FILE_FLAG_OPEN_REPARSE_POINT);
  // Wine opens a link made on the Linux side as its target; the name's attributes still tell.
  if (status && status->kind != FileKind::Link && name_is_link(path)) status->kind = FileKind::Link;
  return status;
}

}  // namespace zenthor::platform
