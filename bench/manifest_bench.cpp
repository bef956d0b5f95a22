// Reading and checking a large file list against nlohmann::json::parse of the same bytes alone.
// Goal: parse_manifest (strict reading plus every rule) at most 1.5 times the plain parse.
// Beside it, the cost of checking a signed list's signature over the same bytes (a host that
// signs its lists adds this to every check).

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/manifest/list_signature.hpp"
#include "core/manifest/manifest.hpp"
#include "core/manifest/rules.hpp"
#include "core/sync/hash_cache_file.hpp"

namespace {

constexpr int kEntries = 100'000;

std::string random_digest(std::mt19937_64& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(64, '0');
  for (char& c : digest) c = kHex[random() & 0xF];
  return digest;
}

// A list shaped like a real one: most files in the mod folder, the rest spread over map folders.
const std::string& generated_list() {
  static const std::string bytes = [] {
    std::mt19937_64 random(42);
    zenthor::Manifest m;
    m.format = 1;
    m.name = "VELMORA Zenthor";
    m.fs_game = "mods/zenthor";
    m.server = "cod4.example.com:28960";
    m.mirrors = {"https://files.example.com/zenthor", "https://mirror.example.net/zenthor"};
    m.built_at = "2026-12-01T10:00:00Z";
    m.files.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      zenthor::FileEntry file;
      if (i % 4 == 0) {
        file.path = "mods/zenthor/z_file_" + std::to_string(i) + ".iwd";
      } else {
        const std::string map = "mp_map_" + std::to_string(i % 700);
        file.path = "usermaps/" + map + "/" + map + "_part" + std::to_string(i) + ".ff";
      }
      file.size = random() % 500'000'000;
      file.sha256 = random_digest(random);
      file.optional = i % 10 == 0;
      m.files.push_back(std::move(file));
    }
    return m.to_json_indented();
  }();
  return bytes;
}

// The same list as a later version of the format could write it: every entry carries a key this
// version does not know, which is skipped.
const std::string& generated_list_with_unknown_key() {
  static const std::string bytes = [] {
    const std::string& list = generated_list();
    constexpr std::string_view kDigestKey = "\"sha256\": ";
    constexpr std::string_view kUnknown = "\"packed_size\": 123456789,\n      ";
    std::string text;
    // With room after the text, as read from its file.
    text.reserve(list.size() + kEntries * kUnknown.size() + 64);
    std::size_t copied = 0;
    for (std::size_t at = list.find(kDigestKey); at != std::string::npos;
         at = list.find(kDigestKey, at + kDigestKey.size())) {
      text.append(list, copied, at - copied);
      text += kUnknown;
      copied = at;
    }
    text.append(list, copied);
    return text;
  }();
  return bytes;
}

void parse_each_round(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto manifest = zenthor::parse_manifest(bytes);
    if (!manifest) state.SkipWithError(manifest.error().to_string().c_str());
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseManifest(benchmark::State& state) { parse_each_round(state, generated_list()); }

void BM_ParseManifestWithUnknownKey(benchmark::State& state) {
  parse_each_round(state, generated_list_with_unknown_key());
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& bytes = generated_list();
  for (auto _ : state) {
    auto json = nlohmann::json::parse(bytes);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The two halves of parse_manifest, to see where the time goes.
void BM_ReadManifestOnly(benchmark::State& state) {
  const std::string& bytes = generated_list();
  for (auto _ : state) {
    auto manifest = zenthor::Manifest::from_json(bytes);
    benchmark::DoNotOptimize(manifest);
  }
}

void BM_CheckManifestOnly(benchmark::State& state) {
  const zenthor::Manifest manifest = *zenthor::Manifest::from_json(generated_list());
  for (auto _ : state) {
    auto status = zenthor::check_manifest(manifest);
    benchmark::DoNotOptimize(status);
  }
}

// The copy saved for offline use, written out (a check compares it with the saved one).
void BM_WriteSavedCopy(benchmark::State& state) {
  const zenthor::Manifest manifest = *zenthor::Manifest::from_json(generated_list());
  for (auto _ : state) {
    auto bytes = zenthor::CachedManifest::to_json("https://files.example.com/list.json", manifest);
    benchmark::DoNotOptimize(bytes);
  }
}

// A player's hash cache beside a host's: each listed file under its path and again under
// "mirror:" and its path, 2 * kEntries / 5 = 40,000 entries as for the 20,000-file check bench.
const std::string& generated_hash_cache() {
  static const std::string bytes = [] {
    std::mt19937_64 random(7);
    zenthor::CacheEntries entries;
    for (int i = 0; i < kEntries / 5; ++i) {
      const std::string path =
          "usermaps/mp_map" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".ff";
      const zenthor::CacheEntry entry{random() % 100'000,
                                      1'765'870'000'000'000'000u + random() % 1'000'000'000,
                                      random_digest(random)};
      entries.emplace(path, entry);
      entries.emplace("mirror:" + path, entry);
    }
    std::string text = zenthor::hash_cache_json(entries);
    text.reserve(text.size() + 64);  // as read from its file
    return text;
  }();
  return bytes;
}

void BM_LoadHashCache(benchmark::State& state) {
  const std::string& bytes = generated_hash_cache();
  for (auto _ : state) {
    auto entries = zenthor::parse_hash_cache(bytes);
    if (!entries) state.SkipWithError("the cache did not read");
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The signature check alone (SHA-256 over the bytes, one ECDSA P-256 verification).
void BM_VerifySignedList(benchmark::State& state) {
  const std::string& bytes = generated_list();
  auto key = zenthor::generate_list_key();
  if (!key) return state.SkipWithError(key.error().to_string().c_str());
  auto signature = zenthor::sign_list(key->private_pem, bytes);
  if (!signature) return state.SkipWithError(signature.error().to_string().c_str());
  for (auto _ : state) {
    auto verified = zenthor::verify_list(key->public_key, bytes, *signature);
    if (!verified || !*verified) state.SkipWithError("the signature did not verify");
    benchmark::DoNotOptimize(verified);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseManifestWithUnknownKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadManifestOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CheckManifestOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadHashCache)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteSavedCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VerifySignedList)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
