#pragma once

// The options of `zenthor serve`, read by the `zenthor` front end (for its help and usage
// errors) and again by `zenthor-serve`, the program that serves.

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace zenthor::cli {

struct ServeOptions {
  std::string server_folder;
  int port = 28980;
  std::optional<std::string> file_list;  // default: SERVER_FOLDER/manifest.json
};

void add_serve_options(CLI::App& command, ServeOptions& options);

// The arguments that give `zenthor-serve` the same options.
std::vector<std::string> serve_arguments(const ServeOptions& options);

}  // namespace zenthor::cli
