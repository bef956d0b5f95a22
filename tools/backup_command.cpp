// zenthor backup: the launcher's game folder backup from a terminal.

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/foundation/formatting.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/settings.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/foundation/wakeup.hpp"
#include "core/game/game_dir.hpp"
#include "core/maintenance/backup_job.hpp"
#include "core/maintenance/backup_summary.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/terminal.hpp"
#include "core/sync/rate_window.hpp"
#include "tools/command.hpp"
#include "tools/interrupt.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Both fields stay empty unless given on the command line; run_backup_command then falls back to
// the settings, then to the automatic search or the default folder.
struct BackupOptions {
  std::optional<std::string> game_dir;
  std::optional<std::string> destination;
};

// The backup as it goes: on a terminal one line redrawn in place, elsewhere a plain line every
// few seconds.
class BackupProgress {
 public:
  explicit BackupProgress(bool live) : live_(live) {}

  // Off a terminal the totals are printed once here; on a terminal they appear only inside the
  // redrawn line.
  void scanned(const BackupEvent::Scanned& scanned) {
    found_ = scanned.files_found;
    total_ = scanned.total_bytes;
    if (!live_)
      print_line("Found " + count_text(found_, "file") + " (" + format_size(total_) + ")");
  }
  // Only the latest progress is kept, so any number of events between two ticks is shown as one
  // line.
  void progress(const BackupEvent::Progress& progress) { last_ = progress; }

  // The rate window is fed on every tick, even when nothing is drawn, so its speed reflects the
  // whole span. Lines are drawn at most every 200 ms live or every 5 s otherwise; last_draw_
  // starts at the clock's epoch, so the first tick always draws.
  void tick(Clock::time_point now) {
    rate_.add(now, last_.bytes_done);
    const auto interval = live_ ? std::chrono::milliseconds(200) : std::chrono::seconds(5);
    if (now - last_draw_ < interval) return;
    last_draw_ = now;
    std::string line = format_size(last_.bytes_done) + " / " + format_size(total_) + ", " +
                       std::to_string(last_.files_done) + " of " + std::to_string(found_) +
                       " files";
    // Speed and time left are shown only once more than one byte per second has been measured.
    if (rate_.speed() > 1.0) {
      line += ", " + format_size(static_cast<std::uint64_t>(rate_.speed())) + "/s";
      if (auto left = rate_.seconds_left(total_, last_.bytes_done)) {
        line += ", about " + format_duration(*left) + " left";
      }
    }
    if (live_) {
      if (!last_.current_file.empty()) line += "  " + last_.current_file;
      // "\r" returns to the start of the line and "\x1b[K" erases what a longer earlier line left
      // behind; control characters in a file name are escaped so they cannot move the cursor.
      std::fputs(("\r" + escape_control_characters(line) + "\x1b[K").c_str(), stdout);
      std::fflush(stdout);
      shown_ = true;
    } else {
      print_line(line);
    }
  }
  // Erases the in-place line only if one was drawn, so the summary or error that follows starts on
  // a clean line.
  void finish() {
    if (shown_) {
      std::fputs("\r\x1b[K", stdout);
      std::fflush(stdout);
    }
  }

 private:
  bool live_;
  std::uint64_t found_ = 0;
  std::uint64_t total_ = 0;
  BackupEvent::Progress last_;
  RateWindow rate_;
  Clock::time_point last_draw_{};
  bool shown_ = false;
};

// A folder given on the command line is taken without the is_game_dir check; a folder from the
// settings is used only if it still passes it.
std::optional<fs::path> game_folder(const BackupOptions& options, const Settings& settings) {
  if (options.game_dir) return platform::path_from_utf8(*options.game_dir);
  if (settings.game_dir && is_game_dir(*settings.game_dir)) return *settings.game_dir;
  return detect_game_dir();
}

int run_backup_command(const BackupOptions& options) {
  const Settings settings = Settings::load();
  const std::optional<fs::path> game = game_folder(options, settings);
  if (!game) {
    print_error(
        "Backup stopped: no Call of Duty 4 folder found. Pass --game-dir DIR, or choose the game "
        "folder in the launcher's settings.");
    return kExitFailed;
  }
  // The command-line destination comes first, then a non-blank backup_dir from the settings, then
  // the default folder; both texts are trimmed first.
  fs::path destination;
  if (options.destination) {
    destination = platform::path_from_utf8(trim_white_space(*options.destination));
  } else if (!trim_white_space(settings.backup_dir).empty()) {
    destination = platform::path_from_utf8(trim_white_space(settings.backup_dir));
  } else {
    destination = AppPaths::default_backup_dir();
  }
  log_line("backup " + platform::path_to_utf8(*game) + " -> " +
           platform::path_to_utf8(destination));

  auto wakeup = std::make_shared<Wakeup>();
  auto [sender, receiver] = make_channel<BackupEvent>();
  // Each send wakes the loop at once; the 100 ms wait timeout still lets the loop tick and check
  // for interrupts when no events arrive.
  receiver.set_on_send([wakeup] { wakeup->notify(); });
  CancelFlag cancel;
  watch_interrupts();
  BackupProgress display(platform::stdout_is_terminal());
  start_backup_job(*game, destination, std::move(sender), cancel);

  for (;;) {
    wakeup->wait(std::chrono::milliseconds(100));
    // The cancel flag check makes the first interrupt cancel the job just once; the loop then
    // keeps running until the job reports how it ended.
    if (interrupted() && !cancel.is_cancelled()) {
      cancel.cancel();
      end_at_next_interrupt();
    }
    // Every queued event is handled before the tick, so a finish or failure is acted on without
    // drawing one more progress line.
    while (auto event = receiver.try_recv()) {
      if (auto* scanned = std::get_if<BackupEvent::Scanned>(&event->value)) {
        display.scanned(*scanned);
      } else if (auto* progress = std::get_if<BackupEvent::Progress>(&event->value)) {
        display.progress(*progress);
      } else if (auto* done = std::get_if<BackupEvent::Finished>(&event->value)) {
        display.finish();
        log_line(backup_finished_log_line(*done));
        print_line(backup_summary(*done) + " in " + platform::path_to_utf8(destination));
        return kExitOk;
      } else if (auto* failed = std::get_if<BackupEvent::Failed>(&event->value)) {
        display.finish();
        log_line("backup failed: " + failed->message);
        // Only the job's "cancelled" failure after an interrupt counts as an interruption; any
        // other failure message exits as a failure.
        if (cancel.is_cancelled() && failed->message == "cancelled") {
          print_error("Backup cancelled.");
          return kExitInterrupted;
        }
        print_error("Backup stopped: " + failed->message);
        return kExitFailed;
      }
    }
    display.tick(Clock::now());
  }
}

}  // namespace

Command add_backup_command(CLI::App& app) {
  // The options are shared with the callback, which runs after parsing has filled them and after
  // this function has returned.
  auto options = std::make_shared<BackupOptions>();
  CLI::App* command = app.add_subcommand(
      "backup",
      "Copy the game folder into DEST (default: the launcher's backup folder). Files already "
      "there with the same size and time are left alone.");
  command->add_option("--game-dir", options->game_dir,
                      "The game folder (default: the launcher's, else the automatic search)");
  command->add_option("DEST", options->destination, "The folder to back up into");
  return Command{command, [options] { return run_backup_command(*options); }};
}

}  // namespace zenthor::cli
