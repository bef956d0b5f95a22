/*
 * Maps Win32, Winsock and NT status codes to std::error_code. win32_error turns the common codes
 * into std::errc values that callers can compare portably, and leaves any other code in
 * system_category with the system's own message. The other three functions feed it:
 * last_win32_error passes the thread's last error, nt_status_error passes the system's NT-to-Win32
 * translation, and win32_path_error first checks whether a missing path really ends at a file.
 */
#include "core/platform/windows/win32_errors.hpp"

#include <winternl.h>

#include <winsock2.h>

namespace zenthor::platform {

std::error_code win32_error(unsigned long code) {
  // Several system codes can share one portable code, so ERROR_BAD_NETPATH and
  // ERROR_FILE_NOT_FOUND both compare equal to std::errc::no_such_file_or_directory.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_DIR_NOT_EMPTY:
      return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_DIRECTORY:
      return std::make_error_code(std::errc::not_a_directory);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return std::make_error_code(std::errc::invalid_argument);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    case ERROR_NOT_SAME_DEVICE:
      return std::make_error_code(std::errc::cross_device_link);
    case ERROR_NOT_SUPPORTED:
      return std::make_error_code(std::errc::not_supported);
    case ERROR_TIMEOUT:
    // Wait and Winsock codes sit in the same switch as Win32 codes because they all arrive as one
    // unsigned long, so every case value here has to stay distinct.
    case WAIT_TIMEOUT:
    case WSAETIMEDOUT:
      return std::make_error_code(std::errc::timed_out);
    case WSAEADDRINUSE:
      return std::make_error_code(std::errc::address_in_use);
    case WSAEADDRNOTAVAIL:
      return std::make_error_code(std::errc::address_not_available);
    case WSAEAFNOSUPPORT:
      return std::make_error_code(std::errc::address_family_not_supported);
    case WSAECONNREFUSED:
      return std::make_error_code(std::errc::connection_refused);
    case WSAENETUNREACH:
      return std::make_error_code(std::errc::network_unreachable);
    default:
      // Unmapped codes keep their number, so comparisons against std::errc fail for them while
      // message() still gives the system's text.
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code win32_path_error(unsigned long code, const std::filesystem::path& path) {
  if (code == ERROR_PATH_NOT_FOUND) {
    for (std::filesystem::path up = path.parent_path(); up.has_relative_path();
         up = up.parent_path()) {
      const DWORD attributes = ::GetFileAttributesW(up.c_str());
      // An ancestor that is missing or cannot be read says nothing, so the walk goes on to the
      // next one up.
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::make_error_code(std::errc::not_a_directory);
      }
      // The nearest existing ancestor is a directory, so the part below it really is missing and
      // the code keeps its usual mapping.
      break;
    }
  }
  return win32_error(code);
}

std::error_code last_win32_error() { return win32_error(::GetLastError()); }

std::error_code nt_status_error(long status) {
  // The translated code then goes through the same mapping, so an NT failure and its Win32
  // counterpart compare alike.
  return win32_error(::RtlNtStatusToDosError(static_cast<NTSTATUS>(status)));
}

}  // namespace zenthor::platform
