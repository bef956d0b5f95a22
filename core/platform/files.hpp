#pragma once

// File operations whose guarantees the standard library cannot give: durable writes and whole
// appended lines. Failures come back as system error codes; an empty code means success.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zenthor::platform {

// Creates or truncates `path` (a link there is refused, not followed), writes every byte and
// flushes it to the disk before returning.
std::error_code write_file_durably(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` onto `to`, replacing an existing file at `to` atomically (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING on Windows).
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Appends `bytes` to `path` (created when missing; a link there is refused) in one write, so
// that lines appended by several threads or processes at once never interleave.
std::error_code append_whole(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole file into `out`. A pipe or device is refused (not_regular_file()), never waited on.
std::error_code read_whole_file(const std::filesystem::path& path, std::string& out);

}  // namespace zenthor::platform
