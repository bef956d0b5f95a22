#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace zenthor::cli {

// Exit statuses of `zenthor`.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report Ctrl-C

// One subcommand: registered on the parser, run once its arguments were read.
struct Command {
  CLI::App* parser = nullptr;
  std::function<int()> run;
};

Command add_check_command(CLI::App& app);
Command add_sync_command(CLI::App& app);
Command add_build_manifest_command(CLI::App& app);
Command add_serve_command(CLI::App& app);
Command add_status_command(CLI::App& app);
Command add_backup_command(CLI::App& app);
Command add_keygen_command(CLI::App& app);
Command add_mirrors_command(CLI::App& app);

}  // namespace zenthor::cli
