// Any bytes as a file list: reading and every rule must end in a value or an error, never a
// crash, and a list that passes must survive being written and read again unchanged. Whatever the
// fast or the direct JSON reader takes alone, the exact reader must read to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/foundation/json_direct.hpp"
#include "core/foundation/json_schema.hpp"
#include "core/manifest/manifest.hpp"
#include "core/manifest/rules.hpp"

namespace {

// A record with every kind of member, under the keys of a file list, so that the seeds reach it.
struct Entry {
  std::string path;
  std::uint64_t size = 0;
  zenthor::json::UInt128 mtime_ns = 0;
  std::optional<bool> optional;
  friend bool operator==(const Entry&, const Entry&) = default;
};
struct Probe {
  std::uint32_t format = 0;
  std::string name;
  std::string built_at;
  std::vector<std::string> mirrors;
  std::vector<Entry> files;
  std::unordered_map<std::string, Entry> named;
  friend bool operator==(const Probe&, const Probe&) = default;
};

}  // namespace

template <>
struct zenthor::json::Record<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr std::tuple fields{json::required_field("path", &Entry::path),
                                     json::optional_field("size", &Entry::size),
                                     json::optional_field("mtime_ns", &Entry::mtime_ns),
                                     json::optional_field("optional", &Entry::optional)};
};
template <>
struct zenthor::json::Record<Probe> {
  static constexpr std::string_view name = "Probe";
  static constexpr std::tuple fields{json::optional_field("format", &Probe::format),
                                     json::optional_field("name", &Probe::name),
                                     json::optional_field("built_at", &Probe::built_at),
                                     json::optional_field("mirrors", &Probe::mirrors),
                                     json::optional_field("files", &Probe::files),
                                     json::optional_field("manifest", &Probe::named)};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Probe fast;
  if (json::Sink<Probe> sink(&fast); json::read_fast(bytes, sink)) {
    Probe exact;
    json::Sink<Probe> exact_sink(&exact);
    if (!json::read(bytes, exact_sink) || !(exact == fast)) std::abort();
  }
  Probe direct;
  if (json::direct::read(bytes, 0, direct)) {
    Probe exact;
    json::Sink<Probe> exact_sink(&exact);
    if (!json::read(bytes, exact_sink) || !(exact == direct)) std::abort();
  }

  const std::string text(bytes);
  auto manifest = parse_manifest(text);
  (void)CachedManifest::from_json(text);
  if (!manifest) return 0;
  (void)check_download_sources(*manifest, false);
  (void)check_download_sources(*manifest, true);

  auto indented = Manifest::from_json(manifest->to_json_indented());
  if (!indented || !(*indented == *manifest)) std::abort();
  auto cached = CachedManifest::from_json(CachedManifest::to_json(bytes.substr(0, 64), *manifest));
  if (!cached || !(cached->manifest == *manifest)) std::abort();
  if (!check_manifest(*indented)) std::abort();
  return 0;
}
