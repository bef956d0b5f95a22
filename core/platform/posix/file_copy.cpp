/*
 * Helpers for copying between open files: a copy done inside the kernel, a test for the errors
 * that mean that copy cannot be used, and setting a file's modification time.
 */
#include "core/platform/file_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <sys/stat.h>

#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {

std::expected<std::size_t, std::error_code> copy_in_kernel(FileHandle& from, FileHandle& to,
                                                           std::size_t limit) {
  for (;;) {
    // With null offsets, both files' own positions are used and advanced; the result is the count
    // of bytes copied, at most limit, and 0 at the end of the source.
    ssize_t n = ::copy_file_range(from.native().fd, nullptr, to.native().fd, nullptr, limit, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno_code());
  }
}

bool is_copy_unsupported(const std::error_code& code) {
  // Across file systems on older kernels, file systems without support, and seccomp filters.
  return code == std::errc::cross_device_link || code == std::errc::function_not_supported ||
         code == std::errc::operation_not_supported || code == std::errc::invalid_argument ||
         code == std::errc::operation_not_permitted;
}

std::error_code set_modification_time(FileHandle& file, std::int64_t seconds,
                                      std::uint32_t nanoseconds) {
  // futimens takes the access time first, then the modification time.
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time is left alone
  times[1].tv_sec = static_cast<time_t>(seconds);
  // futimens refuses a nanosecond count of one billion or more with an error, which is returned.
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  if (::futimens(file.native().fd, times) != 0) return errno_code();
  return {};
}

}  // namespace zenthor::platform
