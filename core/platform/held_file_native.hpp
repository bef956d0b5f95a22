#pragma once

// What each system does for HeldFile (held_file.hpp); used by held_file.cpp only.

#include <expected>
#include <filesystem>
#include <system_error>

#include "core/platform/file_handle.hpp"
#include "core/platform/held_file.hpp"

namespace zenthor::platform {

// Opens `path` for reading as the held file (see held_file.hpp for what each system locks).
std::expected<FileHandle, std::error_code> open_for_holding(const std::filesystem::path& path,
                                                            HeldFor use);

// Renames the held `file`, now at `from`, to `target`.
std::error_code rename_held(FileHandle& file, const std::filesystem::path& from,
                            const std::filesystem::path& target);

}  // namespace zenthor::platform
