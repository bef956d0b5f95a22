#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/foundation/error.hpp"
#include "core/platform/file_handle.hpp"

namespace zenthor {

// Told the size of each piece as it is read, on the thread that reads it, so a long hash can show
// how far it is. Returning false gives the file up: the hash then fails with "cancelled".
using ReadObserver = std::function<bool(std::size_t bytes)>;

// SHA-256 of a file as 64 lower-case hexadecimal digits, streamed through one buffer small enough
// to stay in the processor's cache while each piece is hashed. Error: "open {path}" above the
// system error, or the read error.
Result<std::string> file_sha256(const std::filesystem::path& path,
                                const ReadObserver& on_read = {});

// The same for a file already open, read from its first byte whatever its name is now; `path`
// names it in errors ("read {path}").
Result<std::string> file_sha256(const platform::FileHandle& file,
                                const std::filesystem::path& path);

}  // namespace zenthor
