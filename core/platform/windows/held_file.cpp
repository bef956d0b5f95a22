#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/platform/folder_handle.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/held_file_native.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<FileHandle, std::error_code> open_for_holding(const std::filesystem::path& path,
                                                            HeldFor use) {
  // Others may read and run it, never write it; a build that is to be moved is renamed through
  // this handle, so no one else may delete or rename it either. The name itself is opened, not
  // what a link there points to.
  const DWORD access = GENERIC_READ | (use == HeldFor::Moving ? DELETE : 0);
  HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(win32_path_error(::GetLastError(), path));
  }
  auto native = std::make_unique<NativeFile>(handle, false);
  auto status = status_of_handle(handle);
  if (!status) return std::unexpected(status.error());
  if (status->kind == FileKind::Link || name_is_link(path)) {
    return std::unexpected(link_refused());
  }
  if (status->kind != FileKind::Regular) return std::unexpected(not_regular_file());
  return FileHandle(std::move(native));
}

std::error_code rename_held(FileHandle& file, const std::filesystem::path&,
                            const std::filesystem::path& target) {
  // The new name is resolved in the target's folder, opened as it is; a file there is replaced.
  auto folder = FolderHandle::open_following(target.parent_path());
  if (!folder) return folder.error();
  const std::wstring name = target.filename().native();
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = folder->native().handle;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  // The native call, as in FolderHandle::rename: Wine's SetFileInformationByHandle does not pass
  // a rename on.
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(file.native().handle, &io, info, static_cast<ULONG>(buffer.size()),
                             static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
  if (status < 0) return nt_status_error(status);
  return {};
}

}  // namespace zenthor::platform
