// zenthor sync: the launcher's check, then its download run, then (on request) the game.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/foundation/wakeup.hpp"
#include "core/platform/terminal.hpp"
#include "core/sync/download_run.hpp"
#include "core/workflow/download_tally.hpp"
#include "core/workflow/play.hpp"
#include "tools/check_run.hpp"
#include "tools/command.hpp"
#include "tools/interrupt.hpp"
#include "tools/progress_display.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

// The check's own options plus this run's download choices; workers left unset keeps the
// launcher's saved setting.
struct SyncOptions {
  CheckOptions check;
  bool extra_maps = false;
  std::optional<std::size_t> workers;
  bool play = false;
};

// The run's Finished event plus every file failure tallied while following it.
struct RunResult {
  DownloadEvent::Finished finished;
  std::vector<FailedFile> failures;
};

// Runs the download and follows it until Finished; Ctrl-C cancels it through its flag.
RunResult follow_download(DownloadRequest request, CheckedGame& checked) {
  // The display gets the total bytes and the job count up front, and whether stdout is a terminal.
  ProgressDisplay display(platform::stdout_is_terminal(), total_size(request.jobs),
                          request.jobs.size());

  auto wakeup = std::make_shared<Wakeup>();
  auto [sender, receiver] = make_channel<DownloadEvent>();
  // Each send wakes the loop below, so events are handled as they arrive rather than only at the
  // 100 ms timeout.
  receiver.set_on_send([wakeup] { wakeup->notify(); });
  CancelFlag cancel;
  // Interrupts are watched before the download starts, so a Ctrl-C at any point of the run is seen
  // by the loop.
  watch_interrupts();
  start_files_download(std::move(request), std::move(sender), cancel);

  RunResult result;
  std::optional<DownloadEvent::Finished> finished;
  while (!finished) {
    // The 100 ms bound keeps the loop checking for Ctrl-C and ticking the display even when no
    // event comes.
    wakeup->wait(std::chrono::milliseconds(100));
    // The cancel flag makes this run once: the first interrupt seen cancels the download and calls
    // end_at_next_interrupt; later passes skip it.
    if (interrupted() && !cancel.is_cancelled()) {
      cancel.cancel();
      end_at_next_interrupt();
    }
    // Drains every queued event before waiting again; each is tallied into the failures and the
    // hash cache before the display sees it.
    while (auto event = receiver.try_recv()) {
      tally_download_event(*event, checked.files_root, &checked.outcome.hash_cache,
                           result.failures);
      std::visit(
          [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DownloadEvent::Started>) {
              display.started(e.path, e.total, e.resume_from);
            } else if constexpr (std::is_same_v<E, DownloadEvent::Progress>) {
              display.progress(e.path, e.bytes);
            } else if constexpr (std::is_same_v<E, DownloadEvent::FileDone>) {
              display.done(e.path);
            } else if constexpr (std::is_same_v<E, DownloadEvent::FileFailed>) {
              // After cancelling, failed files are not shown on the display, though the tally
              // above still records them.
              if (!cancel.is_cancelled()) display.failed(e.path, e.message);
            } else {
              // The only remaining alternative is Finished; it ends the outer loop once this batch
              // is drained.
              finished = e;
            }
          },
          event->value);
    }
    // A sender gone without a Finished event yields a default-constructed Finished, so the loop
    // ends instead of waiting forever.
    if (receiver.disconnected() && !finished) finished = DownloadEvent::Finished{};
    display.tick(ProgressDisplay::Clock::now());
  }
  display.finish();
  result.finished = *finished;

  // finish_download receives the final event and the hash cache the tally updated during the run.
  finish_download(*finished, &checked.outcome.hash_cache);
  return result;
}

// Starts the game as the launcher's play does and leaves it running.
int play(const CheckedGame& checked) {
  auto started = play_game(checked.settings, checked.game_dir, checked.outcome.manifest);
  if (!started) {
    print_error("Could not start the game: " + started.error().to_string());
    return kExitFailed;
  }
  print_line("Game started, connecting to " + started->server);
  started->process.release();
  return kExitOk;
}

int run_sync(const SyncOptions& options) {
  Result<CheckedGame> checked = run_launcher_check(options.check, platform::stdout_is_terminal());
  if (!checked) {
    print_error(checked.error().to_string());
    return kExitFailed;
  }
  const CheckOutcome& outcome = checked->outcome;
  // These notes from the check are printed before any download starts.
  if (outcome.offline_note) print_line(*outcome.offline_note);
  if (outcome.unsigned_refresh_note) print_line(*outcome.unsigned_refresh_note);
  if (outcome.refreshed) {
    print_line(fmt::format("The server folder changed, file list refreshed ({} files)",
                           outcome.manifest.files.size()));
  }

  // Required files always; optional ones only with --extra-maps or the saved include_extra_maps
  // setting. Example: 3 required and 2 optional files with --extra-maps give 5 jobs.
  std::vector<FileEntry> jobs = outcome.plan.to_download;
  if (options.extra_maps || checked->settings.include_extra_maps) {
    jobs.insert(jobs.end(), outcome.plan.optional_to_download.begin(),
                outcome.plan.optional_to_download.end());
  }
  // With nothing to download, --play still starts the game straight away.
  if (jobs.empty()) {
    print_line(fmt::format("All {} are up to date", count_text(outcome.plan.up_to_date)));
    return options.play ? play(*checked) : kExitOk;
  }

  Settings run_settings = checked->settings;
  // --workers changes only this copy of the settings; effective_workers derives the run's count
  // from it.
  if (options.workers) run_settings.workers = *options.workers;
  print_line(
      fmt::format("Downloading {} ({})", count_text(jobs.size()), format_size(total_size(jobs))));

  DownloadRequest request{.jobs = std::move(jobs),
                          .mirrors = outcome.manifest.mirrors,
                          .fallback_mirrors = outcome.manifest.fallback_mirrors,
                          .dest_dir = checked->files_root,
                          .workers = effective_workers(run_settings),
                          .executable = false,
                          .http = launcher_http_profile()};
  const RunResult run = follow_download(std::move(request), *checked);

  const std::string summary = download_summary(run.finished, run.failures);
  // Cancellation is checked before failures, so an interrupted run exits with kExitInterrupted
  // even if files failed; both cases print the summary to stderr.
  if (run.finished.cancelled) {
    print_error(summary);
    return kExitInterrupted;
  }
  if (!run.failures.empty()) {
    print_error(summary);
    return kExitFailed;
  }
  print_line(summary);
  // The game starts only after a run with neither cancellation nor failures.
  return options.play ? play(*checked) : kExitOk;
}

}  // namespace

Command add_sync_command(CLI::App& app) {
  auto options = std::make_shared<SyncOptions>();
  CLI::App* command = app.add_subcommand(
      "sync",
      "Check, then download what is missing or different, as the launcher's download does. "
      "Ctrl-C cancels; partial files resume next time.");
  // The check's options are registered on this subcommand and fill options->check, which run_sync
  // passes to run_launcher_check.
  add_check_options(*command, options->check);
  command->add_flag("--extra-maps", options->extra_maps,
                    "Also download the extra maps (optional files)");
  command->add_option("--workers", options->workers,
                      "Parallel downloads for this run, 1 to 16 (default: the launcher's setting)");
  command->add_flag("--play", options->play,
                    "Start the game when the files are up to date, and leave it running");
  return Command{command, [options] { return run_sync(*options); }};
}

}  // namespace zenthor::cli
