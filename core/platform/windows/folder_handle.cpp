#include "core/platform/folder_handle.hpp"

#include <winternl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/handle_errors.hpp"
#include "core/platform/reparse_tag.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/nt_files.hpp"
#include "core/platform/windows/owner_only_security.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Whether an open handle is a link: a reparse point (opened as itself, not followed) whose tag
// is a link's.
std::expected<bool, std::error_code> is_link_reparse_point(HANDLE handle) {
  auto tag = reparse_tag_of_handle(handle);
  if (!tag) return std::unexpected(tag.error());
  return *tag && reparse_tag_is_link(**tag);
}

// Whether an open handle is a reparse point that is not a link (a deduplicated file, a cloud
// placeholder). Opened as itself it shows the system's bookkeeping instead of its data.
std::expected<bool, std::error_code> is_other_reparse_point(HANDLE handle) {
  auto tag = reparse_tag_of_handle(handle);
  if (!tag) return std::unexpected(tag.error());
  return *tag && !reparse_tag_is_link(**tag);
}

// `first`, opened as itself, is a reparse point that is no link: `reopen` opens the same name
// through the system, and that handle is kept only when it is the same file (nothing was
// swapped in between). `first` is closed either way.
template <typename Reopen>
std::expected<HANDLE, std::error_code> through_other_reparse_point(HANDLE first, Reopen reopen) {
  NativeHandle itself(first);
  auto reopened = reopen();
  if (!reopened) return reopened;
  auto before = identity_of_handle(first);
  auto after = identity_of_handle(*reopened);
  if (!before || !after || *before != *after) {
    ::CloseHandle(*reopened);
    return std::unexpected(before && after ? link_refused() : last_win32_error());
  }
  return reopened;
}

// Whether the entry `name` of `folder`, opened as `handle`, is a link: the handle is the reparse
// point itself (Windows), or it is not the folder's own entry of that name (Wine, which follows a
// link even when asked to open it as itself).
std::expected<bool, std::error_code> opened_a_link(HANDLE folder, std::string_view name,
                                                   HANDLE handle) {
  auto reparse = is_link_reparse_point(handle);
  if (!reparse) return std::unexpected(reparse.error());
  if (*reparse) return true;
  if (!opens_may_follow_links()) return false;
  auto itself = is_entry_itself(folder, name, handle);
  if (!itself) return std::unexpected(itself.error());
  return !*itself;
}

// Opens `name` in `folder`, refusing a link there with link_refused().
std::expected<HANDLE, std::error_code> open_entry(HANDLE folder, std::string_view name,
                                                  const RelativeOpen& how) {
  auto opened = open_relative(folder, name, how);
  if (!opened) return opened;
  auto link = opened_a_link(folder, name, *opened);
  if (!link || *link) {
    ::CloseHandle(*opened);
    return std::unexpected(link ? link_refused() : link.error());
  }
  auto other = is_other_reparse_point(*opened);
  if (!other || !*other) {
    if (!other) ::CloseHandle(*opened);
    return other ? opened : std::unexpected(other.error());
  }
  // Only an entry that is there already is opened through it: creating or emptying one could
  // act on the reparse point itself.
  if (how.disposition != FILE_OPEN) {
    ::CloseHandle(*opened);
    return std::unexpected(std::make_error_code(std::errc::operation_not_supported));
  }
  RelativeOpen through = how;
  through.through_reparse_point = true;
  return through_other_reparse_point(*opened, [&] { return open_relative(folder, name, through); });
}

std::expected<FolderHandle, std::error_code> checked_folder(HANDLE handle) {
  auto native = std::make_unique<NativeFolder>(handle);
  auto reparse = is_link_reparse_point(handle);
  if (!reparse) return std::unexpected(reparse.error());
  if (*reparse) return std::unexpected(link_refused());
  return FolderHandle(std::move(native));
}

struct FileAccess {
  ACCESS_MASK access;
  ULONG disposition;
  bool append;
};

FileAccess access_for(FileOpen mode) {
  constexpr ACCESS_MASK kReadWrite = GENERIC_READ | GENERIC_WRITE;
  switch (mode) {
    case FileOpen::Read:
      return {GENERIC_READ, FILE_OPEN, false};
    case FileOpen::Truncate:
      return {kReadWrite, FILE_OVERWRITE_IF, false};
    case FileOpen::Append:
      // Appending without the right to write elsewhere: the system puts every write at the end.
      return {GENERIC_READ | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES, FILE_OPEN_IF, true};
    case FileOpen::CreateNew:
    case FileOpen::CreateNewPrivate:  // with an access list of its own, see open_file
      return {kReadWrite, FILE_CREATE, false};
    case FileOpen::Update:
      return {kReadWrite, FILE_OPEN_IF, false};
  }
  return {GENERIC_READ, FILE_OPEN, false};
}

std::expected<FolderHandle, std::error_code> open_folder_by_path(
    const std::filesystem::path& folder, DWORD extra_flags) {
  HANDLE handle = ::CreateFileW(folder.c_str(), kFolderAccess | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extra_flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_win32_error());
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    return std::unexpected(std::make_error_code(std::errc::not_a_directory));
  }
  // Wine follows a link made on the Linux side even here; the name's own attributes still say
  // it is one.
  if ((extra_flags & FILE_FLAG_OPEN_REPARSE_POINT) && name_is_link(folder)) {
    ::CloseHandle(handle);
    return std::unexpected(link_refused());
  }
  auto other = is_other_reparse_point(handle);
  if (other && *other) {
    auto through =
        through_other_reparse_point(handle, [&]() -> std::expected<HANDLE, std::error_code> {
          HANDLE again = ::CreateFileW(folder.c_str(), kFolderAccess | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
          if (again == INVALID_HANDLE_VALUE) return std::unexpected(last_win32_error());
          return again;
        });
    if (!through) return std::unexpected(through.error());
    handle = *through;
  }
  return checked_folder(handle);
}

}  // namespace

std::expected<FolderHandle, std::error_code> FolderHandle::open(
    const std::filesystem::path& folder) {
  // The ancestors are resolved as the system does; the folder itself is opened as it is, and
  // refused when it is a reparse point.
  return open_folder_by_path(folder, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::expected<FolderHandle, std::error_code> FolderHandle::open_following(
    const std::filesystem::path& folder) {
  return open_folder_by_path(folder, 0);
}

FolderHandle::FolderHandle(std::unique_ptr<NativeFolder> native) : native_(std::move(native)) {}
FolderHandle::FolderHandle(FolderHandle&& other) noexcept = default;
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept = default;
FolderHandle::~FolderHandle() = default;

std::expected<FolderHandle, std::error_code> FolderHandle::open_folder(std::string_view name,
                                                                       bool create) const {
  // One call opens or creates it, so another writer creating it at the same moment is fine.
  auto opened = open_entry(native_->handle, name,
                           {.access = kFolderAccess,
                            .disposition = static_cast<ULONG>(create ? FILE_OPEN_IF : FILE_OPEN),
                            .options = FILE_DIRECTORY_FILE});
  if (!opened) {
    // A link at the name is said as such, whatever the open reported about it.
    if (auto status = status_of(name); status && status->kind == FileKind::Link) {
      return std::unexpected(link_refused());
    }
    return std::unexpected(opened.error());
  }
  return FolderHandle(std::make_unique<NativeFolder>(*opened));
}

std::expected<FileStatus, std::error_code> FolderHandle::status_of(std::string_view name) const {
  auto opened = open_relative(native_->handle, name,
                              {.access = FILE_READ_ATTRIBUTES, .disposition = FILE_OPEN});
  if (!opened) return std::unexpected(opened.error());
  NativeHandle owned(*opened);
  auto status = status_of_handle(*opened);
  if (!status || status->kind == FileKind::Link) return status;
  auto link = opened_a_link(native_->handle, name, *opened);
  if (!link) return std::unexpected(link.error());
  if (*link) status->kind = FileKind::Link;  // Wine: the link was followed, its target's data
  return status;
}

std::expected<FileHandle, std::error_code> FolderHandle::open_file(std::string_view name,
                                                                   FileOpen mode) const {
  // Looked at first, so that a folder or link is never opened (or emptied) at all; the open
  // re-checks what it got.
  if (auto status = status_of(name)) {
    if (status->kind == FileKind::Link) return std::unexpected(link_refused());
    if (status->kind != FileKind::Regular) return std::unexpected(not_regular_file());
  }
  const FileAccess how = access_for(mode);
  // A secret is readable by its owner alone from its first moment, wherever it is made: the
  // folder's inherited access list may let every user of the machine read it.
  std::optional<OwnerOnlySecurity> owner_only;
  if (mode == FileOpen::CreateNewPrivate) {
    auto security = OwnerOnlySecurity::for_current_user();
    if (!security) return std::unexpected(security.error());
    owner_only = std::move(*security);
  }
  auto opened = open_entry(
      native_->handle, name,
      {.access = how.access | FILE_READ_ATTRIBUTES | (owner_only ? WRITE_DAC | READ_CONTROL : 0),
       .disposition = how.disposition,
       .options = FILE_NON_DIRECTORY_FILE,
       .security = owner_only ? owner_only->descriptor() : nullptr});
  if (!opened) {
    if (is_link_refused(opened.error())) return std::unexpected(opened.error());
    if (auto status = status_of(name)) {
      if (status->kind == FileKind::Link) return std::unexpected(link_refused());
      if (status->kind == FileKind::Directory) return std::unexpected(not_regular_file());
    }
    return std::unexpected(opened.error());
  }
  auto native = std::make_unique<NativeFile>(*opened, how.append);
  if (owner_only) {
    if (auto ec = owner_only->apply_to(*opened)) {
      // The file just made is not left behind without its protection.
      FILE_DISPOSITION_INFO disposition{TRUE};
      ::SetFileInformationByHandle(*opened, FileDispositionInfo, &disposition, sizeof disposition);
      return std::unexpected(ec);
    }
  }
  auto status = status_of_handle(*opened);
  if (!status) return std::unexpected(status.error());
  if (status->kind == FileKind::Link) return std::unexpected(link_refused());
  if (status->kind != FileKind::Regular) return std::unexpected(not_regular_file());
  return FileHandle(std::move(native));
}

std::error_code FolderHandle::remove_file(std::string_view name) const {
  auto opened = open_relative(native_->handle, name,
                              {.access = DELETE | FILE_READ_ATTRIBUTES, .disposition = FILE_OPEN});
  if (!opened) return opened.error();
  NativeHandle owned(*opened);
  auto status = status_of_handle(*opened);
  if (!status) return status.error();
  if (status->kind == FileKind::Directory) {
    // Under Wine a link to a folder is opened as that folder, which must not go instead.
    auto link = opened_a_link(native_->handle, name, *opened);
    if (!link) return link.error();
    if (*link) return std::make_error_code(std::errc::operation_not_supported);
    return std::make_error_code(std::errc::is_a_directory);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!::SetFileInformationByHandle(*opened, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return last_win32_error();
  }
  return {};
}

std::error_code FolderHandle::rename(std::string_view from, const FolderHandle& target,
                                     std::string_view to) const {
  auto opened = open_relative(native_->handle, from,
                              {.access = DELETE | FILE_READ_ATTRIBUTES, .disposition = FILE_OPEN});
  if (!opened) return opened.error();
  NativeHandle owned(*opened);
  // Under Wine a link is opened as what it points to, which must not move instead.
  auto link = opened_a_link(native_->handle, from, *opened);
  if (!link) return link.error();
  if (*link && !is_link_reparse_point(*opened).value_or(false)) {
    return std::make_error_code(std::errc::operation_not_supported);
  }
  auto wide = utf8_to_wide(to);
  if (!wide || wide->empty() || wide->find_first_of(L"\\/:") != std::wstring::npos ||
      *wide == L"." || *wide == L"..") {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // The new name is resolved relative to the target folder's handle, and an entry there (a
  // link included) is replaced as itself, never followed.
  const std::size_t name_bytes = wide->size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = target.native_->handle;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, wide->data(), name_bytes);
  // The native call: its information is the same record, and Wine's SetFileInformationByHandle
  // does not pass a rename on.
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(*opened, &io, info, static_cast<ULONG>(buffer.size()),
                             static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
  if (status < 0) return nt_status_error(status);
  return {};
}

std::expected<bool, std::error_code> FolderHandle::holds(std::string_view name,
                                                         const FileHandle& file) const {
  auto opened =
      open_entry(native_->handle, name, {.access = FILE_READ_ATTRIBUTES, .disposition = FILE_OPEN});
  if (!opened) {
    if (is_link_refused(opened.error())) return false;  // a link is never the file itself
    return std::unexpected(opened.error());
  }
  NativeHandle owned(*opened);
  auto named = identity_of_handle(*opened);
  if (!named) return std::unexpected(named.error());
  auto open = identity_of_handle(file.native().handle);
  if (!open) return std::unexpected(open.error());
  return *named == *open;
}

bool FolderHandle::same_folder(const FolderHandle& other) const {
  auto mine = identity_of_handle(native_->handle);
  auto theirs = identity_of_handle(other.native_->handle);
  return mine && theirs && *mine == *theirs;
}

}  // namespace zenthor::platform
