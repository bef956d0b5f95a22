#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/manifest/list_source.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/hash_cache.hpp"

namespace zenthor {

// Hears one line per item a server folder scan leaves out ("skipped {path}: it is a link").
using SkipReport = std::function<void(const std::string&)>;

// For a host whose file list names a local server folder as a mirror: rebuilds `files`, `maps`
// and `extra_maps` from that folder. Nothing when there is no such folder or nothing changed;
// otherwise the new list with a fresh built_at.
// What the scan leaves out goes to the log.
Result<std::optional<Manifest>> refresh_from_server_folder(const Manifest& manifest,
                                                           HashCache& cache);

// Lists the asset files of a server folder laid out like a player's mod base. Links (to files or
// folders) and special files (pipes, sockets, devices) are never followed or opened: each one
// met on the way is left out and reported.
Result<std::vector<FileEntry>> build_file_list(const std::filesystem::path& server_folder,
                                               std::string_view fs_game,
                                               const std::vector<std::string>& maps,
                                               const std::vector<std::string>& extra_maps,
                                               HashCache& cache, const SkipReport& report = {});

// The map folders of a server folder: real folders (not links) under usermaps with a valid
// Unicode name that hold "{name}.ff" as a regular file, sorted by name in byte order. Nothing
// when usermaps is unreadable or a link.
std::vector<std::string> list_map_folders(const std::filesystem::path& server_folder,
                                          const SkipReport& report = {});

// The file behind a local file list, when it names an existing regular file.
std::optional<std::filesystem::path> local_file_list_path(const ListSource& source);

// "2026-01-31T12:00:00Z" -> seconds since 1970 (UTC); nothing for any other shape.
std::optional<std::int64_t> parse_built_at(std::string_view text);
// The current UTC time in that form.
std::string built_at_now();

}  // namespace zenthor
