/*
 * Writes a shell script named wine into the profile's fake-wine folder and puts that folder first
 * on the profile's PATH, so a program that starts wine runs the script. The script writes its
 * arguments one per line to args.tmp and renames it to args, so a reader never sees a half-written
 * list. It then polls every 10 ms for the file released and may finally create the requested file.
 * recorded_args() reads that list, and release() creates the file the script waits for.
 */
#include "tests/support/fake_wine.hpp"

#include <cstdlib>
#include <fstream>

namespace zenthor::test {

namespace fs = std::filesystem;

FakeWine::FakeWine(TempProfile& profile, std::optional<fs::path> creates)
    : folder_(profile.root() / "fake-wine") {
  fs::create_directories(folder_);
  const fs::path record = folder_ / "args";
  const fs::path release = folder_ / "released";
  // A second stand-in in the same profile starts afresh.
  fs::remove(record);
  fs::remove(release);
  std::string script = "#!/bin/sh\n: > '" + record.string() + ".tmp'\n" +
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() +
                       ".tmp'; done\n" + "mv '" + record.string() + ".tmp' '" + record.string() +
                       "'\n" + "while [ ! -e '" + release.string() + "' ]; do sleep 0.01; done\n";
  if (creates) {
    script +=
        "mkdir -p '" + creates->parent_path().string() + "' && : > '" + creates->string() + "'\n";
  }
  const fs::path wine = folder_ / "wine";
  write_file(wine, script);
  fs::permissions(wine, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const char* path = std::getenv("PATH");
  // When PATH is unset, /usr/bin:/bin is used so the script's sleep, mv and mkdir can still be
  // found.
  profile.set_env("PATH", folder_.string() + ":" + (path ? path : "/usr/bin:/bin"));
}

std::optional<std::vector<std::string>> FakeWine::recorded_args() const {
  std::ifstream in(folder_ / "args");
  if (!in) return std::nullopt;
  std::vector<std::string> args;
  // An argument that contains a newline comes back as two entries, since each line becomes one.
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

void FakeWine::release() const { write_file(folder_ / "released", ""); }

}  // namespace zenthor::test
