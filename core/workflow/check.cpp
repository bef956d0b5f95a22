#include "core/workflow/check.hpp"

#include <exception>
#include <future>
#include <thread>
#include <utility>

#include "core/foundation/alongside.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/foundation/log.hpp"
#include "core/game/mod_base.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/rules.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/thread_priority.hpp"
#include "core/sync/server_refresh.hpp"

namespace zenthor {

namespace {

struct LoadedList {
  Manifest manifest;
  std::optional<std::string> offline_note;
  bool unsaved = false;  // fresh from its URL and not yet saved for offline use
};

// A signed list older than the saved, verified one for the same URL is a replay of an old list
// (one that may name files since found bad); a built_at that cannot be read counts as older.
Result<SignedList> refuse_rollback(Result<SignedList> fetched, const std::string& url,
                                   const std::string& key) {
  if (!fetched) return fetched;
  auto seen = load_signed_manifest_cache(url, key);
  if (!seen) return fetched;
  const auto built = parse_built_at(fetched->manifest.built_at);
  const auto seen_built = parse_built_at(seen->manifest.built_at);
  if (seen_built && (!built || *built < *seen_built)) {
    return fail("file list is older than the one already seen");
  }
  return fetched;
}

// The fresh list, checked against the key when there is one. A signed list is saved for offline
// use here, its signed bytes first; an unsigned one is left to the caller.
Result<Manifest> fetch_file_list(const std::string& url, const HttpClientProfile& http,
                                 const std::optional<std::string>& key) {
  if (!key) return fetch_manifest(url, http);
  auto fetched = refuse_rollback(fetch_signed_manifest(url, http, *key), url, *key);
  if (!fetched) return fail(std::move(fetched.error()));
  // The signed bytes first: manifest-cache.json names the URL they belong to.
  save_signed_manifest_cache(*fetched);
  save_manifest_cache(url, fetched->manifest);
  return std::move(fetched->manifest);
}

// The saved list for exactly this URL; with a key, only one whose saved bytes verify again.
std::optional<Manifest> saved_file_list(const std::string& url,
                                        const std::optional<std::string>& key) {
  if (!key) return load_manifest_cache(url);
  auto saved = load_signed_manifest_cache(url, *key);
  if (!saved) return std::nullopt;
  return std::move(saved->manifest);
}

// The file list from its URL, else the copy saved for exactly that URL. The error is the
// user-facing failure message.
Result<LoadedList> load_file_list(const std::string& url, const HttpClientProfile& http,
                                  const std::optional<std::string>& key) {
  auto fetched = fetch_file_list(url, http, key);
  if (fetched) return LoadedList{std::move(*fetched), std::nullopt, !key.has_value()};
  const std::string cause = fetched.error().to_string();
  auto saved = saved_file_list(url, key);
  if (!saved) return fail("Could not load the file list from " + url + ": " + cause);

  const std::string date = offline_date(saved->built_at);
  std::string note;
  if (auto local = local_file_list_path(url)) {
    // A host's own list that did not load (a hand edit gone wrong) is not an unreachable host.
    log_line("could not read the file list " + platform::path_to_utf8(*local) + " (" + cause +
             "), using the saved list from " + saved->built_at);
    note = "Could not read the file list " + platform::path_to_utf8(*local) + " (" + cause +
           "). Using the file list saved on " + date + ".";
  } else {
    log_line("file host unreachable (" + cause + "), using the saved list from " + saved->built_at);
    note = "Could not reach the file host. Using the file list saved on " + date + ".";
  }
  return LoadedList{std::move(*saved), std::move(note)};
}

// Rebuilds the list from a local server folder when there is one; true when it was rebuilt.
// Failures are logged and the list stays as it was. The rebuilt list is written back over a
// local list file only when that file is where this list came from: a saved copy that stood in
// for a broken file must never overwrite the host's file.
bool refresh_file_list(const std::string& url, bool loaded_from_url, bool signed_lists,
                       Manifest& manifest, HashCache& cache,
                       std::optional<std::string>& unsigned_note) {
  auto refreshed = refresh_from_server_folder(manifest, cache);
  if (refreshed && *refreshed) {
    if (auto valid = check_manifest(**refreshed); !valid) {
      refreshed = fail(std::move(valid.error()).context("rebuilt file list"));
    }
  }
  if (!refreshed) {
    log_line("could not refresh the file list from the server folder: " +
             refreshed.error().to_string());
    return false;
  }
  if (!*refreshed) return false;
  if (signed_lists) {
    // A rebuilt list carries no signature: players would refuse it, and so does this launcher.
    log_line(std::string(kUnsignedRefreshNote));
    unsigned_note = std::string(kUnsignedRefreshNote);
    return false;
  }

  Manifest rebuilt = std::move(**refreshed);
  log_line("file list refreshed from the server folder: " + std::to_string(rebuilt.files.size()) +
           " files");
  if (auto path = local_file_list_path(url); path && loaded_from_url) {
    if (auto written = write_atomic(*path, rebuilt.to_json_indented()); written) {
      log_line("wrote the refreshed list to " + platform::path_to_utf8(*path));
    } else {
      log_line("could not write the refreshed list to " + platform::path_to_utf8(*path) + ": " +
               written.error().to_string());
    }
  }
  save_manifest_cache(url, rebuilt);
  manifest = std::move(rebuilt);
  return true;
}

CheckMessage check(const CheckJob& job, HashCache& cache, const CheckProgressFn& on_progress) {
  auto loaded = load_file_list(job.manifest_url, job.http, job.manifest_public_key);
  if (!loaded) return CheckFailure{loaded.error().cause(), std::move(cache)};
  Manifest manifest = std::move(loaded->manifest);

  const bool from_url = !loaded->offline_note.has_value();
  std::optional<std::string> unsigned_note;
  const bool refreshed =
      refresh_file_list(job.manifest_url, from_url, job.manifest_public_key.has_value(), manifest,
                        cache, unsigned_note);

  HashProgressFn paced;
  if (on_progress) {
    paced = [&on_progress, pacer = ProgressPacer{}](const HashProgress& progress) mutable {
      if (pacer.due(progress, ProgressPacer::Clock::now())) on_progress(progress);
    };
  }
  // A fresh list is saved for offline use while the files are scanned: a large one takes
  // milliseconds to write out and compare with the saved copy. A rebuilt one is saved already.
  std::future<void> saving;
  if (loaded->unsaved && !refreshed) {
    saving =
        start_alongside([&job, &manifest] { save_manifest_cache(job.manifest_url, manifest); });
  }
  auto plan = scan_and_plan(manifest, job.files_root, cache, paced);
  if (saving.valid()) saving.get();
  if (!plan) {
    return CheckFailure{"Could not check your files: " + plan.error().to_string(),
                        std::move(cache)};
  }
  if (cache.dirty()) {
    if (auto saved = cache.save(AppPaths::hash_cache_file()); !saved) {
      log_line("could not save the hash cache: " + saved.error().to_string());
    }
  }
  return CheckOutcome{std::move(manifest), std::move(*plan),
                      std::move(cache),    std::move(loaded->offline_note),
                      refreshed,           std::move(unsigned_note)};
}

void log_result(const CheckMessage& message) {
  if (const auto* failure = std::get_if<CheckFailure>(&message)) {
    log_line("check failed: " + failure->message);
    return;
  }
  const auto& outcome = std::get<CheckOutcome>(message);
  log_line("check: " + std::to_string(outcome.plan.up_to_date) + " up to date, " +
           std::to_string(outcome.plan.to_download.size()) + " to download, " +
           std::to_string(outcome.plan.strays.size()) + " strays" +
           (outcome.offline_note ? " (offline)" : ""));
}

}  // namespace

std::filesystem::path files_root_for(const std::filesystem::path& game_dir) {
  std::filesystem::path root = mod_base_dir(game_dir);
  if (root != game_dir)
    log_line("game folder is read-only, files go to " + platform::path_to_utf8(root));
  return root;
}

CheckMessage run_check(CheckJob job, const CheckProgressFn& on_progress) {
  // Every path answers once with the cache, even one where a library call threw.
  CheckMessage message = [&]() -> CheckMessage {
    try {
      return check(job, job.hash_cache, on_progress);
    } catch (const std::exception& error) {
      return CheckFailure{std::string("Could not check your files: ") + error.what(),
                          std::move(job.hash_cache)};
    }
  }();
  log_result(message);
  return message;
}

void start_check_job(CheckJob job, Sender<CheckMessage> results) {
  std::thread([job = std::move(job), results = std::move(results)]() mutable {
    platform::lower_thread_priority();
    (void)results.send(run_check(std::move(job), [&results](const CheckProgress& progress) {
      (void)results.send(progress);
    }));
  }).detach();
}

std::string offline_date(std::string_view built_at) {
  if (built_at.size() < 11) return std::string(built_at);
  const auto byte = static_cast<unsigned char>(built_at[10]);
  const bool inside_character = (byte & 0xC0) == 0x80;
  if (inside_character) return std::string(built_at);
  return std::string(built_at.substr(0, 10));
}

}  // namespace zenthor
