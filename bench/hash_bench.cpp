// file_sha256 on its own.
//   hash_bench --file PATH   prints the digest of PATH (the whole-process form hash_bench.sh times
//                            against `openssl dgst -sha256`)
//   hash_bench [benchmark flags]   in-process throughput on a 256 MiB file in a temporary folder

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/platform/folders.hpp"
#include "core/sync/file_hash.hpp"

namespace {

namespace fs = std::filesystem;

int print_digest(const char* path) {
  auto digest = zenthor::file_sha256(path);
  if (!digest) {
    std::fprintf(stderr, "%s\n", digest.error().to_string().c_str());
    return 1;
  }
  std::printf("%s  %s\n", digest->c_str(), path);
  return 0;
}

void BM_FileSha256(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const fs::path file =
      zenthor::platform::temp_dir() / ("zenthor-hash-bench-" + std::to_string(::getpid()) + ".bin");
  {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  for (auto _ : state) {
    auto digest = zenthor::file_sha256(file);
    if (!digest) state.SkipWithError(digest.error().to_string().c_str());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  fs::remove(file);
}
BENCHMARK(BM_FileSha256)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0) return print_digest(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
