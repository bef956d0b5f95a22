// zenthor serve: read here for the help and usage errors, served by `zenthor-serve` beside this
// program. The web server lives there so that no other command pays for loading it.

#include <memory>

#include <CLI/CLI.hpp>

#include "core/platform/path_text.hpp"
#include "core/platform/process_replace.hpp"
#include "tools/command.hpp"
#include "tools/serve_options.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

constexpr const char* kServerProgram = "zenthor-serve";

int run_serve(const ServeOptions& options) {
  auto program = platform::sibling_program(kServerProgram);
  if (!program) {
    print_error(std::string("Could not start ") + kServerProgram +
                ": the folder of this program is unknown");
    return kExitFailed;
  }
  const std::error_code error = platform::replace_process(*program, serve_arguments(options));
  print_error("Could not start " + platform::path_to_utf8(*program) + ": " + error.message());
  return kExitFailed;
}

}  // namespace

Command add_serve_command(CLI::App& app) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* command = app.add_subcommand(
      "serve",
      "Serve a server folder and its file list on 127.0.0.1, for a local test of a host's "
      "files. Ctrl-C stops it.");
  add_serve_options(*command, *options);
  return Command{command, [options] { return run_serve(*options); }};
}

}  // namespace zenthor::cli
