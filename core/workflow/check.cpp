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
#include "core/workflow/file_list_loading.hpp"

namespace zenthor {

namespace {

struct CheckedList {
  LoadedList list;
  std::optional<std::string> offline_note;
};

// The list for the check: fresh from its address, else the copy saved for exactly that address,
// with the note and log line that say so. The error is the user-facing failure message.
Result<CheckedList> load_checked_list(const ListSource& source, const HttpClientProfile& http) {
  Result<LoadedList> loaded = load_file_list(source, http, ListPreference::Fresh);
  if (!loaded) {
    return fail("Could not load the file list from " + source.url + ": " +
                loaded.error().to_string());
  }
  if (!loaded->fresh_failure) return CheckedList{std::move(*loaded), std::nullopt};

  const std::string cause = loaded->fresh_failure->to_string();
  const std::string& built_at = loaded->manifest.built_at;
  const std::string date = offline_date(built_at);
  std::string note;
  if (auto local = local_file_list_path(source)) {
    // A host's own list that did not load (a hand edit gone wrong) is not an unreachable host.
    log_line("could not read the file list " + platform::path_to_utf8(*local) + " (" + cause +
             "), using the saved list from " + built_at);
    note = "Could not read the file list " + platform::path_to_utf8(*local) + " (" + cause +
           "). Using the file list saved on " + date + ".";
  } else {
    log_line("file host unreachable (" + cause + "), using the saved list from " + built_at);
    note = "Could not reach the file host. Using the file list saved on " + date + ".";
  }
  return CheckedList{std::move(*loaded), std::move(note)};
}

// Rebuilds the list from a local server folder when there is one; true when it was rebuilt.
// Failures are logged and the list stays as it was. The rebuilt list is written back over a
// local list file only when that file is where this list came from: a saved copy that stood in
// for a broken file must never overwrite the host's file.
bool refresh_file_list(const ListSource& source, bool loaded_from_url, Manifest& manifest,
                       HashCache& cache, std::optional<std::string>& unsigned_note) {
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
  if (source.public_key) {
    // A rebuilt list carries no signature: players would refuse it, and so does this launcher.
    log_line(std::string(kUnsignedRefreshNote));
    unsigned_note = std::string(kUnsignedRefreshNote);
    return false;
  }

  Manifest rebuilt = std::move(**refreshed);
  log_line("file list refreshed from the server folder: " + std::to_string(rebuilt.files.size()) +
           " files");
  if (auto path = local_file_list_path(source); path && loaded_from_url) {
    if (auto written = write_atomic(*path, rebuilt.to_json_indented()); written) {
      log_line("wrote the refreshed list to " + platform::path_to_utf8(*path));
    } else {
      log_line("could not write the refreshed list to " + platform::path_to_utf8(*path) + ": " +
               written.error().to_string());
    }
  }
  save_manifest_cache(source.url, rebuilt);
  manifest = std::move(rebuilt);
  return true;
}

CheckMessage check(const CheckJob& job, HashCache& cache, const CheckProgressFn& on_progress) {
  auto checked = load_checked_list(job.source, job.http);
  if (!checked) return CheckFailure{checked.error().cause(), std::move(cache)};
  LoadedList& loaded = checked->list;
  Manifest& manifest = loaded.manifest;

  std::optional<std::string> unsigned_note;
  const bool refreshed =
      refresh_file_list(job.source, loaded.fresh, manifest, cache, unsigned_note);

  HashProgressFn paced;
  if (on_progress) {
    paced = [&on_progress, pacer = ProgressPacer{}](const HashProgress& progress) mutable {
      if (pacer.due(progress, ProgressPacer::Clock::now())) on_progress(progress);
    };
  }
  // A fresh list is saved for offline use while the files are scanned: a large one takes
  // milliseconds to write out and compare with the saved copy. A rebuilt one is saved already.
  std::future<void> saving;
  if (loaded.fresh && !refreshed) {
    saving = start_alongside([&job, &loaded] { save_for_offline_use(job.source, loaded); });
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
                      std::move(cache),    std::move(checked->offline_note),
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
