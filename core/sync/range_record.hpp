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

namespace zenthor {

struct ByteRange {
  std::uint64_t start = 0;  // first byte of the range
  std::uint64_t end = 0;    // one past its last byte
  std::uint64_t done = 0;   // bytes from `start` that are written
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// "{partial name}.ranges".
std::string range_record_name(const std::string& partial_name);

// The ranges in the record, or nothing when there is no record. A record that does not describe
// a file of `size` bytes in ranges that follow each other from 0 to `size` is an error.
Result<std::optional<std::vector<ByteRange>>> read_range_record(
    const platform::FolderHandle& folder, const std::string& partial_name, std::uint64_t size);

// Replaces the record durably: written beside it under a temporary name, flushed, then renamed
// over it, all through `folder` and never through a link.
Status write_range_record(const platform::FolderHandle& folder, const std::string& partial_name,
                          const std::vector<ByteRange>& ranges);

// Removes the record (and a temporary left by a killed write); failures are ignored.
void remove_range_record(const platform::FolderHandle& folder, const std::string& partial_name);

}  // namespace zenthor
