#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/foundation/error.hpp"

namespace zenthor {

// The sibling a file is written through before it replaces the target: the extension becomes
// "tmp" (settings.json -> settings.tmp; a name without extension gains ".tmp").
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` so that readers see the old or the new content,
// never a mix: writes the temporary sibling, flushes it to disk, renames it over `path`.
// Errors: "write {temporary path}" or "rename to {path}" above the system error. The parent
// folder must exist. A temporary file left by a failed rename is replaced by the next write.
Status write_atomic(const std::filesystem::path& path, std::string_view bytes);
// write_atomic for a secret: the file is readable and writable by its owner only from the
// moment it is created (mode 0600), never briefly open to others.
Status write_atomic_private(const std::filesystem::path& path, std::string_view bytes);

// write_atomic for a file among the user's own (a host's file list, its signature): the
// temporary sibling is ".{name}.{random}.tmp", created exclusively, so that no other file of the
// user's, whatever its name, is removed or replaced; only `path` itself is. A failed write
// removes its own temporary file and nothing else.
Status write_atomic_own_temporary(const std::filesystem::path& path, std::string_view bytes);

// Creates the file `path` with `bytes`, readable and writable by its owner only, and only when
// nothing has that name yet (error "{path} already exists"): a key is never replaced, not even
// by a writer racing this one. Flushed to the disk before returning; a failed write removes the
// file it made. Errors: "write {path}" above the system error.
Status create_private_file(const std::filesystem::path& path, std::string_view bytes);

// The whole file as bytes. Error: "read {path}" above the system error.
Result<std::string> read_file(const std::filesystem::path& path);

// True when the file at `path` holds exactly `bytes`; false when it differs or cannot be read.
// Compared a block at a time, without reading the whole file into memory.
bool file_holds(const std::filesystem::path& path, std::string_view bytes);

// Creates a folder and its missing ancestors. Error: "create {folder}" above the system error.
Status create_folders(const std::filesystem::path& folder);

}  // namespace zenthor
