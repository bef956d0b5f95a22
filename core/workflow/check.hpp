#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/foundation/channel.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/workflow/check_outcome.hpp"

namespace zenthor {

// What a check is given. The hash cache is moved in; the check's message brings it back.
struct CheckJob {
  // Where the list comes from, worked out before the check starts. With a key, every list must
  // carry its signature and be no older than the last one accepted; a server folder refresh
  // then leaves the list alone.
  ListSource source;
  std::filesystem::path files_root;
  HashCache hash_cache;
  HttpClientProfile http = launcher_http_profile();
};

// Where the game's files go for `game_dir`: the game folder itself, or the per-user game data
// folder when the game folder is read-only (said in the log).
std::filesystem::path files_root_for(const std::filesystem::path& game_dir);

// The whole check, on the calling thread: fetch the file list (or fall back to the list saved
// for the same URL, with an offline note), refresh it from a local server folder, scan the files
// under the files root through the hash cache and save the cache when it changed. Writes its
// log lines, the result's ("check: … up to date, …" or "check failed: …") included; never
// throws; always returns exactly one outcome or failure carrying the hash cache. While files
// are hashed, `on_progress` hears paced reports (see ProgressPacer) on this thread.
CheckMessage run_check(CheckJob job, const CheckProgressFn& on_progress = {});

// Starts run_check on a thread of its own at below-normal priority; its progress reports and
// then its result go to `results` (a send nobody hears any more is ignored).
void start_check_job(CheckJob job, Sender<CheckMessage> results);

// The date part of a saved list's built_at for the offline note: its first 10 bytes, or the
// whole text when it is shorter than 11 bytes or byte 10 falls inside a UTF-8 character.
std::string offline_date(std::string_view built_at);

// Said in the log and the status line when a server folder differs from a signed file list.
inline constexpr std::string_view kUnsignedRefreshNote =
    "The server folder differs from the file list, but file lists here must be signed and the "
    "launcher cannot sign: the file list is used as it is. Rebuild it with "
    "zenthor build-manifest --sign-key.";

}  // namespace zenthor
