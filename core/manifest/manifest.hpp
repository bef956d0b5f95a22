#pragma once

// The file list ("manifest") records: what the server publishes about its files, mirrors and
// extras. Plain values; reading them does not check them (see rules.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/error.hpp"

namespace zenthor {

struct FileEntry {
  std::string path;  // "mods/zenthor/<file>" or "usermaps/<map>/<file>"
  std::uint64_t size = 0;
  std::string sha256;  // 64 hexadecimal digits; lower case once the list passed the rules
  bool optional = false;

  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

struct Link {
  std::string label;
  std::string url;

  friend bool operator==(const Link&, const Link&) = default;
};

struct LauncherUpdate {
  std::string version;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;

  friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
};

struct Cod4xInstaller {
  std::string version;  // empty when the list gives none
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;

  friend bool operator==(const Cod4xInstaller&, const Cod4xInstaller&) = default;
};

// The one mod folder (`fs_game`) a file list may name: where the files go and what the game is
// started with.
inline constexpr std::string_view kModFolder = "mods/zenthor";

struct Manifest {
  std::uint32_t format = 0;
  std::string name;
  std::string fs_game;
  std::string server;
  std::vector<std::string> mirrors;
  std::string built_at;
  std::vector<FileEntry> files;
  std::optional<std::string> motd;
  std::vector<Link> links;
  std::optional<LauncherUpdate> launcher;
  std::vector<std::string> maps;
  std::vector<std::string> extra_maps;
  std::optional<Cod4xInstaller> cod4x;
  // Mirrors tried for a file only after every one of `mirrors` failed it. Launchers from before
  // this key skip it, so a list may name backups without those launchers ever using them.
  std::vector<std::string> fallback_mirrors;

  // Reads one JSON document strictly (unknown keys skipped, duplicates and missing keys
  // refused). The error is the reader's message with line and column.
  static Result<Manifest> from_json(const std::string& bytes);
  // The indented form written to a local file list.
  std::string to_json_indented() const;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The saved copy of the last accepted list: manifest-cache.json.
struct CachedManifest {
  std::string url;
  Manifest manifest;

  static Result<CachedManifest> from_json(const std::string& bytes);
  // Compact, one line.
  static std::string to_json(std::string_view url, const Manifest& manifest);
};

}  // namespace zenthor
