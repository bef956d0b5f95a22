// Prints effective_manifest_url for a settings URL given as the only argument (or none), or, for
// the argument "--public-key", configured_manifest_public_key, or for "--refusal" the refusal of
// list_trust ("<none>" when there is none). The
// side configuration is looked up beside this executable, so a test copies it where it wants.

#include <cstdio>
#include <string_view>

#include "core/foundation/settings.hpp"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--public-key") {
    const auto key = zenthor::configured_manifest_public_key(zenthor::SideConfig::load());
    std::fputs(key ? key->c_str() : "<none>", stdout);
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--refusal") {
    const auto refusal = zenthor::list_trust(zenthor::SideConfig::load()).refusal;
    std::fputs(refusal ? refusal->c_str() : "<none>", stdout);
    return 0;
  }
  zenthor::Settings settings;
  if (argc > 1) settings.manifest_url = argv[1];
  std::fputs(zenthor::effective_manifest_url(settings, zenthor::SideConfig::load()).c_str(),
             stdout);
  return 0;
}
