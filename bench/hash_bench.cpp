// file_sha256 on its own.
//   hash_bench --file PATH   prints the digest of PATH, opened by its name (the check's hashing)
//   hash_bench --open PATH   the same through an open handle (the download's verification)
//   hash_bench [benchmark flags]   in-process throughput of both on a 256 MiB file in a temporary
//                                  folder
// hash_bench.sh times the first two as whole processes against `openssl dgst -sha256`.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/platform/file_handle.hpp"
#include "core/platform/folders.hpp"
#include "core/sync/file_hash.hpp"

namespace {

namespace fs = std::filesystem;

zenthor::Result<std::string> hash_open_file(const fs::path& path) {
  auto file = zenthor::platform::FileHandle::open_for_reading(path);
  if (!file) return zenthor::fail(zenthor::Error::system(file.error()).context("open"));
  return zenthor::file_sha256(*file, path);
}

int print_digest(const char* path, bool through_handle) {
  auto digest = through_handle ? hash_open_file(path) : zenthor::file_sha256(path);
  if (!digest) {
    std::fprintf(stderr, "%s\n", digest.error().to_string().c_str());
    return 1;
  }
  std::printf("%s  %s\n", digest->c_str(), path);
  return 0;
}

// A file of `size` bytes in the temporary folder, removed with the object.
class BenchFile {
 public:
  explicit BenchFile(std::size_t size)
      : path_(zenthor::platform::temp_dir() /
              ("zenthor-hash-bench-" + std::to_string(::getpid()) + ".bin")) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u);
    std::ofstream out(path_, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  BenchFile(const BenchFile&) = delete;
  BenchFile& operator=(const BenchFile&) = delete;
  ~BenchFile() { fs::remove(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

template <typename Hash>
void hash_repeatedly(benchmark::State& state, Hash hash) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const BenchFile file(size);
  for (auto _ : state) {
    auto digest = hash(file.path());
    if (!digest) state.SkipWithError(digest.error().to_string().c_str());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_FileSha256(benchmark::State& state) {
  hash_repeatedly(state, [](const fs::path& path) { return zenthor::file_sha256(path); });
}
BENCHMARK(BM_FileSha256)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

void BM_FileSha256OpenFile(benchmark::State& state) { hash_repeatedly(state, hash_open_file); }
BENCHMARK(BM_FileSha256OpenFile)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0) return print_digest(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return print_digest(argv[2], true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
