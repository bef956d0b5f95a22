#include "core/platform/folder_listing.hpp"

#include <windows.h>

#include <string>

#include "core/platform/reparse_tag.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

ItemKind kind_of(const WIN32_FIND_DATAW& found) {
  // Only a link's tag makes a link (reparse_tag.hpp); another reparse point (a cloud
  // placeholder, a deduplicated file) is the file or folder it stands for.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      reparse_tag_is_link(found.dwReserved0)) {
    return ItemKind::Link;
  }
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ItemKind::Folder;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return ItemKind::Other;
  return ItemKind::File;
}

struct FindHandle {
  HANDLE handle;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle);
  }
};

}  // namespace

std::expected<std::vector<FolderItem>, std::error_code> list_folder(
    const std::filesystem::path& folder) {
  WIN32_FIND_DATAW found;
  const std::filesystem::path pattern = folder / L"*";
  FindHandle find{::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH)};
  if (find.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder without even "." (a drive's root that is empty) lists nothing.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::vector<FolderItem>{};
    }
    return std::unexpected(win32_error(error));
  }
  std::vector<FolderItem> items;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name with a lone surrogate has no UTF-8 spelling: nothing the program could name again,
    // so it is left out.
    auto text = wide_to_utf8(name);
    if (!text) continue;
    items.push_back({std::move(*text), true, kind_of(found)});
  } while (::FindNextFileW(find.handle, &found));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return std::unexpected(win32_error(error));
  return items;
}

}  // namespace zenthor::platform
