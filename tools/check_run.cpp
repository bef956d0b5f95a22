/*
 * Works out where and against what the launcher's check runs, then runs it with an optional
 * terminal progress line. run_launcher_check starts loading the hash cache first, then loads the
 * settings and picks the game folder through choose_game_dir. It reads the list source and passes
 * the source, the files root and the cache into run_check, whose progress callback feeds the line.
 * A failure at any step comes back as the error message; on success the settings, paths, URL and
 * outcome are packed into one CheckedGame.
 */
#include "tools/check_run.hpp"

#include <utility>
#include <variant>

#include <CLI/CLI.hpp>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/game/game_dir.hpp"
#include "core/manifest/list_source.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/workflow/check.hpp"
#include "tools/check_progress_line.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

std::string not_a_game_folder(const fs::path& folder) {
  return platform::path_to_utf8(folder) +
         " is not a Call of Duty 4 folder (no iw3mp.exe and main/)";
}

// The option's folder (not saved), else the saved one when it still holds the game, else the
// automatic search, whose find is saved at once as the launcher's start does.
Result<fs::path> choose_game_dir(const CheckOptions& options, Settings& settings) {
  if (options.game_dir) {
    fs::path folder = platform::path_from_utf8(*options.game_dir);
    if (!is_game_dir(folder)) return fail(not_a_game_folder(folder));
    return folder;
  }
  // A saved folder that no longer passes is_game_dir is skipped without an error, and the search
  // below may replace it.
  if (settings.game_dir && is_game_dir(*settings.game_dir)) return *settings.game_dir;
  std::optional<fs::path> found = detect_game_dir();
  if (!found) {
    return fail(
        "No Call of Duty 4 folder found. Pass --game-dir DIR, or choose the game folder in the "
        "launcher's settings.");
  }
  settings.game_dir = *found;
  (void)settings.save();
  return *found;
}

}  // namespace

void add_check_options(CLI::App& command, CheckOptions& options) {
  command.add_option("--game-dir", options.game_dir,
                     "The Call of Duty 4 folder for this run (default: the launcher's saved one, "
                     "else the automatic search)");
  command.add_option("--manifest-url", options.manifest_url,
                     "The file list URL or local file for this run (default: the launcher's)");
}

Result<CheckedGame> run_launcher_check(const CheckOptions& options, bool live_progress) {
  // Read while the game folder is chosen and the file list fetched.
  HashCache hash_cache = HashCache::load_in_background(AppPaths::hash_cache_file());
  Settings settings = Settings::load();
  Result<fs::path> game_dir = choose_game_dir(options, settings);
  if (!game_dir) return fail(std::move(game_dir.error()));

  ListSource source = read_launcher_list_source(settings, options.manifest_url);
  // Copied now because the source is moved into the job below.
  std::string url = source.url;
  fs::path files_root = files_root_for(*game_dir);

  CheckProgressLine line(live_progress);
  CheckMessage message = run_check(
      CheckJob{
          .source = std::move(source),
          .files_root = files_root,
          .hash_cache = std::move(hash_cache),
      },
      [&line](const CheckProgress& progress) { line.show(progress); });
  // Cleared on failure as well, so an error message does not start on the progress line.
  line.clear();
  if (auto* failure = std::get_if<CheckFailure>(&message)) return fail(std::move(failure->message));
  auto& outcome = std::get<CheckOutcome>(message);
  return CheckedGame{std::move(settings), std::move(*game_dir), std::move(files_root),
                     std::move(url), std::move(outcome)};
}

std::string count_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace zenthor::cli
