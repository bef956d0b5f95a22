// The local scan as a whole process, over a tree that scan_bench.sh prepares.
//   scan_bench prepare LIST BASE CACHE   hashes every file named in LIST ("path size" lines,
//                                        relative to BASE) and writes LIST.full with the digests
//                                        and CACHE, a hash cache holding them all
//   scan_bench warm LIST.full BASE CACHE a check with every file cached and unchanged
//   scan_bench cold LIST.full BASE       a check with an empty cache: every file is hashed
//   scan_bench hash LIST.full BASE       hashing the same files and nothing else
// Each check fails (exit 1) unless every listed file turns out up to date.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sync/file_hash.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/scan_plan.hpp"

namespace {

namespace fs = std::filesystem;
using zenthor::FileEntry;
using zenthor::HashCache;
using zenthor::Manifest;

// "path size [sha256]" lines.
Manifest read_list(const fs::path& list) {
  Manifest manifest;
  manifest.format = 1;
  manifest.fs_game = "mods/zenthor";
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::size_t first = line.find(' ');
    if (first == std::string::npos) continue;
    std::size_t second = line.find(' ', first + 1);
    FileEntry entry;
    entry.path = line.substr(0, first);
    entry.size = std::stoull(line.substr(first + 1, second - first - 1));
    if (second != std::string::npos) entry.sha256 = line.substr(second + 1);
    manifest.files.push_back(std::move(entry));
  }
  return manifest;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int prepare(const fs::path& list, const fs::path& base, const fs::path& cache_path) {
  Manifest manifest = read_list(list);
  HashCache cache;
  std::ofstream out(list.string() + ".full");
  for (const FileEntry& entry : manifest.files) {
    auto digest = cache.sha256_of(entry.path, zenthor::join_relative(base, entry.path));
    if (!digest) return fail(digest.error().to_string());
    out << entry.path << ' ' << entry.size << ' ' << *digest << '\n';
  }
  if (auto saved = cache.save(cache_path); !saved) return fail(saved.error().to_string());
  return 0;
}

// Processor time of this process in milliseconds: steadier than wall time on a busy machine.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Prints where the time went: reading the list, loading the cache, the scan itself.
int check(const fs::path& list, const fs::path& base, const fs::path* cache_path) {
  double start = cpu_ms();
  Manifest manifest = read_list(list);
  double list_ms = cpu_ms() - start;
  start = cpu_ms();
  HashCache cache = cache_path ? HashCache::load(*cache_path) : HashCache{};
  double load_ms = cpu_ms() - start;
  start = cpu_ms();
  auto plan = zenthor::scan_and_plan(manifest, base, cache);
  double scan_ms = cpu_ms() - start;
  if (!plan) return fail(plan.error().to_string());
  if (plan->up_to_date != manifest.files.size()) return fail("not every file is up to date");
  std::printf(
      "%llu files up to date; processor time: list %.1f ms, cache load %.1f ms, scan %.1f ms\n",
      static_cast<unsigned long long>(plan->up_to_date), list_ms, load_ms, scan_ms);
  return 0;
}

int hash_only(const fs::path& list, const fs::path& base) {
  Manifest manifest = read_list(list);
  for (const FileEntry& entry : manifest.files) {
    auto digest = zenthor::file_sha256(zenthor::join_relative(base, entry.path));
    if (!digest) return fail(digest.error().to_string());
    if (*digest != entry.sha256) return fail("digest differs: " + entry.path);
  }
  std::printf("%zu files hashed\n", manifest.files.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "prepare" && argc == 5) return prepare(argv[2], argv[3], argv[4]);
  if (mode == "warm" && argc == 5) {
    const fs::path cache_path = argv[4];
    return check(argv[2], argv[3], &cache_path);
  }
  if (mode == "cold" && argc == 4) return check(argv[2], argv[3], nullptr);
  if (mode == "hash" && argc == 4) return hash_only(argv[2], argv[3]);
  return fail("usage: scan_bench prepare|warm|cold|hash LIST BASE [CACHE]");
}
