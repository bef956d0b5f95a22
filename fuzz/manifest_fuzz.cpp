// Any bytes as a file list: reading and every rule must end in a value or an error, never a
// crash, and a list that passes must survive being written and read again unchanged. Whatever the
// direct JSON reader takes alone, the exact reader must read to the same value, whether the text
// is parsed where it lies or from a copy; and reading through both gives the exact reader's value
// or message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
  std::filesystem::path fs_game;  // a type read through its own Value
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
                                     json::optional_field("fs_game", &Probe::fs_game),
                                     json::optional_field("built_at", &Probe::built_at),
                                     json::optional_field("mirrors", &Probe::mirrors),
                                     json::optional_field("files", &Probe::files),
                                     json::optional_field("manifest", &Probe::named)};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zenthor;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Probe exact;
  const Status exact_status = json::read_exact(bytes, exact);
  std::string roomy;
  roomy.reserve(size + 64);
  roomy.assign(bytes);
  for (const std::size_t room : {std::size_t{0}, roomy.capacity() - roomy.size()}) {
    Probe direct;
    if (json::direct::read(roomy, room, direct) && (!exact_status || !(direct == exact))) {
      std::abort();
    }
  }
  const auto either = json::read_as<Probe>(bytes);
  if (either.has_value() != exact_status.has_value()) std::abort();
  if (either && !(*either == exact)) std::abort();
  if (!either && either.error().to_string() != exact_status.error().to_string()) std::abort();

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
