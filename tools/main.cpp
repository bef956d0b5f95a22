// zenthor: the launcher's check and download from a terminal, and the host's tools.

#include <cstdio>
#include <exception>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/foundation/version.hpp"
#include "core/platform/program_arguments.hpp"
#include "core/platform/terminal.hpp"
#include "tools/command.hpp"

int main(int argc, char** argv) {
  using namespace zenthor::cli;

  CLI::App app(
      "VELMORA Zenthor from the command line: check and sync a game folder, back it up, ask the "
      "game server who plays, build, serve and check a server's file list.",
      "zenthor");
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(zenthor::kVersion));

  std::vector<Command> commands = {add_check_command(app),          add_sync_command(app),
                                   add_build_manifest_command(app), add_serve_command(app),
                                   add_status_command(app),         add_backup_command(app),
                                   add_keygen_command(app),         add_mirrors_command(app)};

  zenthor::platform::show_utf8_on_console();
  // Every text inside the program is UTF-8, the arguments included.
  const zenthor::platform::Utf8Arguments arguments(argc, argv);

  try {
    app.parse(arguments.count(), arguments.values());
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);  // prints help, the version, or the usage error
    return status == 0 ? kExitOk : kExitUsage;
  }

  try {
    for (const Command& command : commands) {
      if (command.parser->parsed()) return command.run();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kExitFailed;
  }
  return kExitUsage;
}
