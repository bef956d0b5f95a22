// zenthor check: the launcher's check (fetch or saved list, server folder refresh, scan),
// printed as text or as one JSON object.

#include <memory>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "core/game/cod4x_detect.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/terminal.hpp"
#include "core/workflow/download_tally.hpp"
#include "tools/check_run.hpp"
#include "tools/command.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

// Parsed options of the check subcommand: the shared check options plus whether to print JSON
// instead of text.
struct CheckCommandOptions {
  CheckOptions check;
  bool json = false;
};

// Each listed file becomes an object with its path and size, in the list's own order; an empty
// list gives an empty JSON array.
nlohmann::ordered_json file_list_json(const std::vector<FileEntry>& files) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const FileEntry& entry : files) {
    list.push_back({{"path", entry.path}, {"size", entry.size}});
  }
  return list;
}

// Builds the machine-readable report. ordered_json keeps keys in the order they are set, so the
// fields come out in this order, with null for an absent offline note or COD4X result.
std::string report_json(const CheckedGame& checked) {
  const CheckOutcome& outcome = checked.outcome;
  const SyncPlan& plan = outcome.plan;
  nlohmann::ordered_json strays = nlohmann::ordered_json::array();
  for (const auto& stray : plan.strays) strays.push_back(platform::path_to_utf8(stray));

  nlohmann::ordered_json report;
  report["game_dir"] = platform::path_to_utf8(checked.game_dir);
  report["mod_base_dir"] = platform::path_to_utf8(checked.files_root);
  report["manifest_url"] = checked.manifest_url;
  report["offline_note"] =
      outcome.offline_note ? nlohmann::ordered_json(*outcome.offline_note) : nullptr;
  report["refreshed"] = outcome.refreshed;
  report["manifest"] = {{"name", outcome.manifest.name},
                        {"server", outcome.manifest.server},
                        {"files", outcome.manifest.files.size()}};
  // Required and optional downloads are listed file by file, while up-to-date files are given only
  // as counts.
  report["to_download"] = file_list_json(plan.to_download);
  report["optional_to_download"] = file_list_json(plan.optional_to_download);
  report["up_to_date"] = plan.up_to_date;
  report["optional_up_to_date"] = plan.optional_up_to_date;
  report["strays"] = std::move(strays);
  // COD4X detection looks at the game folder itself, not the folder that files are written to.
  const auto cod4x = detect_cod4x(checked.game_dir);
  report["cod4x"] = cod4x ? nlohmann::ordered_json(*cod4x) : nullptr;
  // Names on disk need not be UTF-8; replace what is not rather than fail.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Human-readable form of the same result. Notes are printed only when present, and the extra-maps
// and stray sections only when they have entries.
void print_report(const CheckedGame& checked) {
  const CheckOutcome& outcome = checked.outcome;
  const SyncPlan& plan = outcome.plan;
  print_line(fmt::format("File list: {} ({}), server {}", outcome.manifest.name,
                         count_text(outcome.manifest.files.size()), outcome.manifest.server));
  print_line("From: " + checked.manifest_url);
  if (outcome.offline_note) print_line(*outcome.offline_note);
  if (outcome.unsigned_refresh_note) print_line(*outcome.unsigned_refresh_note);
  if (outcome.refreshed) {
    print_line(fmt::format("The server folder changed, file list refreshed ({} files)",
                           outcome.manifest.files.size()));
  }
  print_line("Game folder: " + platform::path_to_utf8(checked.game_dir));
  // Printed only when files go to a different folder than the game folder.
  if (checked.files_root != checked.game_dir) {
    print_line("The game folder is read-only; files go to " +
               platform::path_to_utf8(checked.files_root));
  }

  // With nothing to fetch, one summary line is printed. Otherwise a count and total size come
  // first, then one indented line per file: two files and 40 current ones print "2 files to
  // download (SIZE), 40 already up to date" and then two file lines.
  if (plan.to_download.empty()) {
    print_line(fmt::format("All {} are up to date", count_text(plan.up_to_date)));
  } else {
    print_line(fmt::format("{} to download ({}), {} already up to date",
                           count_text(plan.to_download.size()),
                           format_size(total_size(plan.to_download)), plan.up_to_date));
    for (const FileEntry& entry : plan.to_download) {
      print_line(fmt::format("  {}  ({})", entry.path, format_size(entry.size)));
    }
  }
  // Counts every optional file in the list: 3 still to fetch and 4 present give 7, printed as "3
  // of 7 files to fetch". A total of 0 means the list has no extra maps, and the section is
  // skipped.
  const std::size_t optional_total = plan.optional_to_download.size() + plan.optional_up_to_date;
  if (optional_total > 0) {
    if (plan.optional_to_download.empty()) {
      print_line(fmt::format("Extra maps: all {} files present", optional_total));
    } else {
      print_line(
          fmt::format("Extra maps: {} of {} files to fetch ({}); sync --extra-maps gets them",
                      plan.optional_to_download.size(), optional_total,
                      format_size(total_size(plan.optional_to_download))));
    }
  }
  if (!plan.strays.empty()) {
    print_line(
        fmt::format("{} file(s) in your mod folder are not on the server and would get you kicked:",
                    plan.strays.size()));
    for (const auto& stray : plan.strays) print_line("  " + platform::path_to_utf8(stray));
  }
}

// The check's data, a large list and hash cache among it, is left for the end of the process to
// free all at once: taking it apart piece by piece costs a large check several milliseconds.
void keep_until_exit(CheckedGame checked) {
  static auto* const kept = new std::vector<CheckedGame>();  // never destroyed
  kept->push_back(std::move(checked));
}

// Runs the check, prints one of the two forms, then hands the result to keep_until_exit so it is
// not destroyed when this returns.
int run_check_command(const CheckCommandOptions& options) {
  // The progress line is for people at a terminal; a JSON reader gets the one object only.
  Result<CheckedGame> checked =
      run_launcher_check(options.check, platform::stdout_is_terminal() && !options.json);
  // A failed check prints only its message through print_error and exits with kExitFailed.
  if (!checked) {
    print_error(checked.error().to_string());
    return kExitFailed;
  }
  if (options.json) {
    print_line(report_json(*checked));
  } else {
    print_report(*checked);
  }
  // Moved only after printing, since both printers read the result.
  keep_until_exit(std::move(*checked));
  return kExitOk;
}

}  // namespace

Command add_check_command(CLI::App& app) {
  // Shared so that the storage CLI11 writes the parsed flag and options into outlives this
  // function; the run closure holds the same object and reads it after parsing.
  auto options = std::make_shared<CheckCommandOptions>();
  CLI::App* command = app.add_subcommand(
      "check", "Check the game folder against the server's file list, as the launcher does.");
  add_check_options(*command, options->check);
  command->add_flag("--json", options->json, "Print the result as one JSON object");
  return Command{command, [options] { return run_check_command(*options); }};
}

}  // namespace zenthor::cli
