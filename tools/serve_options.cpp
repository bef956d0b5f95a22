/*
 * Declares the serve options on a CLI command, so the front end and zenthor-serve parse the same
 * ones. It also rebuilds argument text from filled options, and that text goes through the same
 * parse again in the serving program.
 */
#include "tools/serve_options.hpp"

#include <CLI/CLI.hpp>

namespace zenthor::cli {

void add_serve_options(CLI::App& command, ServeOptions& options) {
  command.add_option("SERVER_FOLDER", options.server_folder, "The server's files")->required();
  // The range check allows 0 through 65535; 0 passes here and the server then binds any free port.
  command.add_option("--port", options.port, "Port on 127.0.0.1 (0 picks a free one)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  command.add_option(
      "--file-list", options.file_list,
      "The file list served at /manifest.json (default SERVER_FOLDER/manifest.json)");
}

// Example: port 28980, no file list, folder "-x" gives {"--port", "28980", "--", "-x"}; the folder
// always comes last.
std::vector<std::string> serve_arguments(const ServeOptions& options) {
  // "--" keeps a folder named like an option a folder.
  std::vector<std::string> args = {"--port", std::to_string(options.port)};
  if (options.file_list) args.insert(args.end(), {"--file-list", *options.file_list});
  args.insert(args.end(), {"--", options.server_folder});
  return args;
}

}  // namespace zenthor::cli
