#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/foundation/error.hpp"
#include "core/foundation/settings.hpp"
#include "core/workflow/check_outcome.hpp"

namespace CLI {
class App;
}

namespace zenthor::cli {

// The options `check` and `sync` share. They apply to one run and are never saved.
struct CheckOptions {
  std::optional<std::string> game_dir;
  std::optional<std::string> manifest_url;
};

void add_check_options(CLI::App& command, CheckOptions& options);

// A finished check with everything the command needs afterwards.
struct CheckedGame {
  Settings settings;
  std::filesystem::path game_dir;
  std::filesystem::path files_root;
  std::string manifest_url;
  CheckOutcome outcome;
};

// The launcher's check, run on this thread: the game folder (the option, else the saved one,
// else the automatic search, saved like the launcher's start does), the file list's source (the
// option's URL, else the effective one; launcher.json read once for it), the hash cache from the
// data folder, then the check job's own body. The error is the user-facing message. With
// `live_progress` (standard output is a terminal meant for people) a progress line shows the
// hashing and is gone before this returns.
Result<CheckedGame> run_launcher_check(const CheckOptions& options, bool live_progress);

// "1 file", "3 files".
std::string count_text(std::size_t count);

}  // namespace zenthor::cli
