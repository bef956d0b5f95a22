#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/foundation/error.hpp"
#include "core/platform/file_handle.hpp"

namespace zenthor {

// Told the size of each block as it is read, so a long hash can show how far it is.
using ReadObserver = std::function<void(std::size_t bytes)>;

// SHA-256 of a file as 64 lower-case hexadecimal digits, streamed through one 1 MiB buffer.
// Error: "open {path}" above the system error, or the read error.
Result<std::string> file_sha256(const std::filesystem::path& path,
                                const ReadObserver& on_read = {});

// The same for a file already open, read from its first byte whatever its name is now; `path`
// names it in errors ("read {path}").
Result<std::string> file_sha256(const platform::FileHandle& file,
                                const std::filesystem::path& path);

}  // namespace zenthor
