#pragma once

// Opening a name inside an open folder with the native call (NtCreateFile with the folder as
// the root directory). The name is resolved by the system relative to the folder handle itself,
// so no other path is ever looked up again between a check and the open; with
// FILE_OPEN_REPARSE_POINT a reparse point at the name is opened as itself, never followed.
// (Opening the full path with CreateFileW and then checking where the file lies would leave a
// window in which a folder on the way could be swapped for a link.)

#include <windows.h>

#include <expected>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

struct RelativeOpen {
  ACCESS_MASK access = 0;
  ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG disposition = 0;  // FILE_OPEN, FILE_CREATE, FILE_OPEN_IF, FILE_OVERWRITE_IF
  ULONG options = 0;      // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE, ...
  // The security of a file this open creates; none: inherited from the folder.
  PSECURITY_DESCRIPTOR security = nullptr;
  // Opens a reparse point at the name through the system (its filter) instead of as itself;
  // only for a name already seen to be a reparse point that is not a link.
  bool through_reparse_point = false;
};

// Opens `name` (one UTF-8 path component) inside `folder`, never following a reparse point at
// it. Names with a separator, a stream colon, "." or ".." are refused with invalid_argument.
// The handle is synchronous; the caller owns it.
std::expected<HANDLE, std::error_code> open_relative(HANDLE folder, std::string_view name,
                                                     const RelativeOpen& how);

// Whether the open `handle` is, itself, the entry `name` of `folder` and that entry is no
// reparse point. Windows opens the reparse point itself under FILE_OPEN_REPARSE_POINT, but Wine
// follows a link made on the Linux side all the same: the folder's own listing of the name (its
// attributes and file id) is what tells the entry from what it points to.
std::expected<bool, std::error_code> is_entry_itself(HANDLE folder, std::string_view name,
                                                     HANDLE handle);

// Whether opens may follow a link they were told to open as itself: under Wine (its ntdll names
// its version), not on Windows. Only then is is_entry_itself worth its two extra calls.
bool opens_may_follow_links();

}  // namespace zenthor::platform
