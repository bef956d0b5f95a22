/*
 * Opens a single name inside an already open folder through NtCreateFile and checks whether an
 * open handle really is that folder's entry. Each public call first passes the UTF-8 name through
 * checked_name, which converts it and refuses anything but one plain component. counted then wraps
 * the wide text without copying it, and nt_open resolves it relative to the folder handle.
 * is_entry_itself compares the folder's own listing of the name with the open handle's file index.
 * opens_may_follow_links decides, once per process, whether that extra comparison is needed.
 */
#include "core/platform/windows/nt_files.hpp"

#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/platform/reparse_tag.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

// Neither a separator nor a stream colon, nor the wildcards a directory query would expand.
bool is_single_component(std::wstring_view name) {
  // An empty name, "." or ".." would reach the folder itself or its parent rather than an entry in
  // it.
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:*?\"<>") == std::wstring_view::npos;
}

UNICODE_STRING counted(std::wstring& text) {
  UNICODE_STRING counted_text;
  counted_text.Buffer = text.data();
  // Length is in bytes and counts no terminating null. Buffer points into the caller's string, so
  // that string must outlive the result and must not be resized while it is in use.
  counted_text.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  counted_text.MaximumLength = counted_text.Length;
  return counted_text;
}

std::expected<std::wstring, std::error_code> checked_name(std::string_view name) {
  auto wide = utf8_to_wide(name);
  // The USHORT bound refuses anything over 32767 wide characters: 32768 of them make 65536 bytes,
  // which does not fit in 65535.
  if (!wide || !is_single_component(*wide) ||
      wide->size() * sizeof(wchar_t) > std::numeric_limits<USHORT>::max()) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  return std::move(*wide);
}

std::expected<HANDLE, std::error_code> nt_open(HANDLE folder, std::wstring& name,
                                               const RelativeOpen& how) {
  UNICODE_STRING text = counted(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, how.security);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // SYNCHRONIZE goes with FILE_SYNCHRONOUS_IO_NONALERT; without it the synchronous open is
  // rejected. FILE_OPEN_REPARSE_POINT is dropped only when the caller asks to go through the
  // reparse point.
  const NTSTATUS status =
      ::NtCreateFile(&handle, how.access | SYNCHRONIZE, &attributes, &io, nullptr,
                     FILE_ATTRIBUTE_NORMAL, how.share, how.disposition,
                     how.options | (how.through_reparse_point ? 0 : FILE_OPEN_REPARSE_POINT) |
                         FILE_SYNCHRONOUS_IO_NONALERT,
                     nullptr, 0);
  // Only a negative NTSTATUS is a failure; warning and success codes pass.
  if (status < 0) return std::unexpected(nt_status_error(status));
  return handle;
}

}  // namespace

// Declared by the driver kit's headers, not the application ones; exported by ntdll.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc_routine,
                                               PVOID apc_context, PIO_STATUS_BLOCK io,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN single_entry, PUNICODE_STRING file_name,
                                               BOOLEAN restart_scan);

std::expected<HANDLE, std::error_code> open_relative(HANDLE folder, std::string_view name,
                                                     const RelativeOpen& how) {
  auto wide = checked_name(name);
  if (!wide) return std::unexpected(wide.error());
  return nt_open(folder, *wide, how);
}

std::expected<bool, std::error_code> is_entry_itself(HANDLE folder, std::string_view name,
                                                     HANDLE handle) {
  auto wide = checked_name(name);
  if (!wide) return std::unexpected(wide.error());
  // A query's name pattern holds for the life of the handle it was first given on, so every
  // question gets a handle of its own: the folder opened again by itself (an empty name).
  std::wstring itself;
  // An empty name with the folder as root opens the folder itself, giving a fresh handle for the
  // query.
  auto listing = nt_open(
      folder, itself,
      {.access = FILE_LIST_DIRECTORY, .disposition = FILE_OPEN, .options = FILE_DIRECTORY_FILE});
  if (!listing) return std::unexpected(listing.error());
  // The buffer holds the fixed record plus a name of up to 512 wide characters. The 8-byte
  // alignment suits the record's 64-bit fields.
  alignas(8) std::byte buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + 512 * sizeof(wchar_t)];
  IO_STATUS_BLOCK io{};
  UNICODE_STRING pattern = counted(*wide);
  // Wildcards were refused by checked_name, so the pattern matches only this name,
  // case-insensitively. Single-entry mode and a restarted scan return just that entry.
  const NTSTATUS status = NtQueryDirectoryFile(
      *listing, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
      static_cast<FILE_INFORMATION_CLASS>(FileIdBothDirectoryInformation), TRUE, &pattern, TRUE);
  ::CloseHandle(*listing);
  if (status < 0) return std::unexpected(nt_status_error(status));
  const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer);
  // For a reparse point the listing's EaSize is its tag.
  if ((entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      reparse_tag_is_link(entry->EaSize)) {
    // A link in the listing can never be the entry itself, whatever the handle turned out to open.
    return false;
  }
  BY_HANDLE_FILE_INFORMATION opened;
  if (!::GetFileInformationByHandle(handle, &opened)) return std::unexpected(last_win32_error());
  // The handle's index comes in two 32-bit halves, which are joined here to compare with the
  // listing's 64-bit id.
  const auto opened_id =
      (static_cast<std::uint64_t>(opened.nFileIndexHigh) << 32) | opened.nFileIndexLow;
  return static_cast<std::uint64_t>(entry->FileId.QuadPart) == opened_id;
}

bool opens_may_follow_links() {
  // The function-local static runs the lookup once; every later call returns the cached answer.
  static const bool under_wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return under_wine;
}

}  // namespace zenthor::platform
