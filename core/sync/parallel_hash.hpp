#pragma once

// Many files hashed at once, one per core: SHA-256 itself runs on one core per file, so a check
// that has several files to read is as fast as all cores together only when each has a file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/hash_progress.hpp"

namespace zenthor {

struct FileToHash {
  std::filesystem::path path;
  // What progress counts for the file: its size when it was looked at. A file that changes while
  // it is read counts this much all the same.
  std::uint64_t size = 0;
};

// Each file's digest or error in the order given; nothing for a file left unread because one
// before it failed.
using FileDigests = std::vector<std::optional<Result<std::string>>>;

// file_sha256 of every file, up to one file per core at a time, started in the order given, the
// calling thread hashing among the others (which run at its priority). After a failure no later
// file is started and the later ones being read are given up, while the earlier ones finish: the
// first failure in the order is the one a hashing of one file after the other would meet.
//
// `on_progress` hears, always on the calling thread, how far the files are together: once before
// the first byte, as pieces are read (several pieces of several files may come as one report),
// and once when the last file is done. Not called for an empty list. `hash` stands in for
// file_sha256 when given (a test's files that fail or go on when it wants them to).
using FileHasher =
    std::function<Result<std::string>(const std::filesystem::path&, const ReadObserver&)>;
FileDigests hash_files(std::span<const FileToHash> files, const HashProgressFn& on_progress = {},
                       const FileHasher& hash = {});

}  // namespace zenthor
