#pragma once

#include <filesystem>
#include <string>

#include "core/foundation/error.hpp"
#include "core/platform/file_handle.hpp"

namespace zenthor {

// SHA-256 of a file as 64 lower-case hexadecimal digits, streamed through one 1 MiB buffer.
// Error: "open {path}" above the system error, or the read error.
Result<std::string> file_sha256(const std::filesystem::path& path);

// The same for a file already open, read from its first byte whatever its name is now; `path`
// names it in errors ("read {path}").
Result<std::string> file_sha256(const platform::FileHandle& file,
                                const std::filesystem::path& path);

}  // namespace zenthor
