#pragma once

// The record beside a partial file that several connections fill at once: "{name}.part.ranges"
// lists, for each range of the file, where it starts and ends and how many of its bytes are on
// the disk. Without it a partial file is a contiguous prefix of the file; with it, a later run
// fetches only the missing part of each range.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/sync/file_ranges.hpp"

namespace zenthor {

// "{partial name}.ranges".
std::string range_record_name(const std::string& partial_name);

// The ranges in the record, or nothing when there is no record. A record whose ranges do not fit
// a file of `size` bytes (ranges_fit) is an error.
Result<std::optional<std::vector<ByteRange>>> read_range_record(
    const platform::FolderHandle& folder, const std::string& partial_name, std::uint64_t size);

// Replaces the record durably: written beside it under a temporary name, flushed, then renamed
// over it, all through `folder` and never through a link.
Status write_range_record(const platform::FolderHandle& folder, const std::string& partial_name,
                          const std::vector<ByteRange>& ranges);

// Removes the record (and a temporary left by a killed write); failures are ignored.
void remove_range_record(const platform::FolderHandle& folder, const std::string& partial_name);

}  // namespace zenthor
