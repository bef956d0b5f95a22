#pragma once

#include "tools/serve_options.hpp"

namespace zenthor::cli {

// Serves the folder and its file list until Ctrl-C; returns the exit status.
int run_serve(const ServeOptions& options);

}  // namespace zenthor::cli
