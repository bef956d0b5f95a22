// Prints effective_manifest_url for a settings URL given as the only argument (or none). The
// side configuration is looked up beside this executable, so a test copies it where it wants.

#include <cstdio>

#include "core/foundation/settings.hpp"

int main(int argc, char** argv) {
  zenthor::Settings settings;
  if (argc > 1) settings.manifest_url = argv[1];
  std::fputs(zenthor::effective_manifest_url(settings).c_str(), stdout);
  return 0;
}
