// A launcher stand-in for the self-update test.
//   stand-in apply <downloaded> <size> <sha256>
//                                swaps <downloaded> in for itself, checked against the size and
//                                digest (ends on success)
//   stand-in --updated           writes "updated" beside itself, the sign the new build started
//   stand-in cleanup             removes the old build beside itself

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/maintenance/self_update.hpp"
#include "core/platform/process_info.hpp"

int main(int argc, char** argv) {
  using namespace zenthor;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--updated") {
    const auto self = platform::executable_path();
    if (!self) return 3;
    const auto folder = self->parent_path();
    std::ofstream(folder / "updated.tmp", std::ios::binary)
        << "started with " << argc - 1 << " argument\n";
    std::filesystem::rename(folder / "updated.tmp", folder / "updated");
    return 0;
  }
  if (mode == "cleanup") {
    cleanup_old_launcher();
    return 0;
  }
  if (mode == "apply" && argc == 5) {
    const Error error = apply_update(argv[2], {std::stoull(argv[3]), argv[4]});
    std::fprintf(stderr, "%s\n", error.to_string().c_str());
    return 2;
  }
  return 4;
}
