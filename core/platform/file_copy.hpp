#pragma once

// Copying between two open files without passing the bytes through the program where the
// system can (copy_file_range on Linux), and stamping a written file with its source's time.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <system_error>

#include "core/platform/file_handle.hpp"

namespace zenthor::platform {

// Copies up to `limit` bytes from `from`'s position to `to`'s position, moving both; 0 at the
// end of `from`. Fails with a code for which is_copy_unsupported() is true when the system cannot
// copy between these two files itself; the caller then copies through a buffer from the same
// positions.
std::expected<std::size_t, std::error_code> copy_in_kernel(FileHandle& from, FileHandle& to,
                                                           std::size_t limit);
bool is_copy_unsupported(const std::error_code& code);

// Sets the last-write time of the open `file`.
std::error_code set_modification_time(FileHandle& file, std::int64_t seconds,
                                      std::uint32_t nanoseconds);

}  // namespace zenthor::platform
