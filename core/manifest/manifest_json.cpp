// The file list records as JSON: one row per key binds it to its member, for reading and
// writing alike. Rows are in the order the keys are written. A local file list is written
// indented, manifest-cache.json compact; both leave out the values that carry nothing.

#include <string>
#include <string_view>
#include <tuple>

#include "core/foundation/json_direct.hpp"
#include "core/foundation/json_schema.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

template <>
struct json::Record<FileEntry> {
  static constexpr std::string_view name = "FileEntry";
  static constexpr std::tuple fields{
      json::required_field("path", &FileEntry::path),
      json::required_field("size", &FileEntry::size),
      json::required_field("sha256", &FileEntry::sha256),
      json::omit_when_empty(json::optional_field("optional", &FileEntry::optional)),
  };
};

template <>
struct json::Record<Link> {
  static constexpr std::string_view name = "Link";
  static constexpr std::tuple fields{
      json::required_field("label", &Link::label),
      json::required_field("url", &Link::url),
  };
};

template <>
struct json::Record<LauncherUpdate> {
  static constexpr std::string_view name = "LauncherUpdate";
  static constexpr std::tuple fields{
      json::required_field("version", &LauncherUpdate::version),
      json::required_field("url", &LauncherUpdate::url),
      json::required_field("size", &LauncherUpdate::size),
      json::required_field("sha256", &LauncherUpdate::sha256),
  };
};

// The version may be left out when reading, but is always written, empty or not.
template <>
struct json::Record<Cod4xInstaller> {
  static constexpr std::string_view name = "Cod4xInstaller";
  static constexpr std::tuple fields{
      json::optional_field("version", &Cod4xInstaller::version),
      json::required_field("url", &Cod4xInstaller::url),
      json::required_field("size", &Cod4xInstaller::size),
      json::required_field("sha256", &Cod4xInstaller::sha256),
  };
};

template <>
struct json::Record<Manifest> {
  static constexpr std::string_view name = "Manifest";
  static constexpr std::tuple fields{
      json::required_field("format", &Manifest::format),
      json::required_field("name", &Manifest::name),
      json::required_field("fs_game", &Manifest::fs_game),
      json::required_field("server", &Manifest::server),
      json::required_field("mirrors", &Manifest::mirrors),
      json::required_field("built_at", &Manifest::built_at),
      json::required_field("files", &Manifest::files),
      json::omit_when_empty(json::optional_field("motd", &Manifest::motd)),
      json::omit_when_empty(json::optional_field("links", &Manifest::links)),
      json::omit_when_empty(json::optional_field("launcher", &Manifest::launcher)),
      json::omit_when_empty(json::optional_field("maps", &Manifest::maps)),
      json::omit_when_empty(json::optional_field("extra_maps", &Manifest::extra_maps)),
      json::omit_when_empty(json::optional_field("cod4x", &Manifest::cod4x)),
      json::omit_when_empty(json::optional_field("fallback_mirrors", &Manifest::fallback_mirrors)),
  };
};

template <>
struct json::Record<CachedManifest> {
  static constexpr std::string_view name = "CachedManifest";
  static constexpr std::tuple fields{
      json::required_field("url", &CachedManifest::url),
      json::required_field("manifest", &CachedManifest::manifest),
  };
};

// A list of tens of thousands of files is read on every check, where it lies.
Result<Manifest> Manifest::from_json(const std::string& bytes) {
  return json::read_as<Manifest>(bytes);
}

std::string Manifest::to_json_indented() const {
  return json::write(*this, json::Layout::Indented);
}

Result<CachedManifest> CachedManifest::from_json(const std::string& bytes) {
  return json::read_as<CachedManifest>(bytes);
}

std::string CachedManifest::to_json(std::string_view url, const Manifest& manifest) {
  // The same members as the record, written without copying the manifest into one.
  json::Writer w(json::Layout::Compact);
  // About 64 bytes of names, numbers and punctuation around each file's two texts.
  std::size_t expected = 1024 + url.size();
  for (const FileEntry& file : manifest.files)
    expected += file.path.size() + file.sha256.size() + 64;
  w.reserve(expected);
  w.begin_object();
  w.key("url");
  w.string(url);
  w.key("manifest");
  json::write_value(w, manifest);
  w.end_object();
  return w.take();
}

}  // namespace zenthor
