#include "core/platform/file_copy.hpp"

#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

// Windows copies whole files by name (CopyFile2), not a range between two open files: the
// caller copies through its buffer instead.
std::expected<std::size_t, std::error_code> copy_in_kernel(FileHandle&, FileHandle&, std::size_t) {
  return std::unexpected(std::make_error_code(std::errc::function_not_supported));
}

bool is_copy_unsupported(const std::error_code& code) {
  return code == std::errc::function_not_supported;
}

std::error_code set_modification_time(FileHandle& file, std::int64_t seconds,
                                      std::uint32_t nanoseconds) {
  // FILETIME counts 100 ns steps from 1601.
  constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
  const std::int64_t ticks = seconds * 10'000'000 + nanoseconds / 100 + kTicksFrom1601To1970;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  // The creation and access times are left alone.
  if (!::SetFileTime(file.native().handle, nullptr, nullptr, &time)) return last_win32_error();
  return {};
}

}  // namespace zenthor::platform
