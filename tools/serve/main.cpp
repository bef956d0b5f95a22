// zenthor-serve: started by `zenthor serve` with the options it has already checked.

#include <CLI/CLI.hpp>

#include "core/platform/program_arguments.hpp"
#include "tools/command.hpp"
#include "tools/serve/file_server.hpp"
#include "tools/serve_options.hpp"

int main(int argc, char** argv) {
  using namespace zenthor::cli;

  CLI::App app("Serve a server folder and its file list on 127.0.0.1.", "zenthor serve");
  ServeOptions options;
  add_serve_options(app, options);
  // Every text inside the program is UTF-8, the arguments included.
  const zenthor::platform::Utf8Arguments arguments(argc, argv);
  try {
    app.parse(arguments.count(), arguments.values());
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? kExitOk : kExitUsage;
  }
  return run_serve(options);
}
