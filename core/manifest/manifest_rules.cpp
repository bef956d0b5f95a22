// The whole-list rules: a file list passes all of them or is refused with the first broken one.

#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"

namespace zenthor {

namespace {

constexpr std::uint32_t kSupportedFormat = 1;
constexpr std::string_view kRequiredFsGame = "mods/zenthor";

}  // namespace

Result<Manifest> parse_manifest(std::string_view bytes) {
  Result<Manifest> manifest =
      with_context(Manifest::from_json(bytes), "manifest is not valid JSON");
  if (!manifest) return manifest;
  for (FileEntry& file : manifest->files) {
    for (char& c : file.sha256) c = text::ascii_lower(c);
  }
  if (auto status = check_manifest(*manifest); !status) return fail(std::move(status.error()));
  return manifest;
}

Status check_manifest(const Manifest& manifest) {
  if (manifest.format != kSupportedFormat) {
    return fail(fmt::format("manifest format {} is not supported (expected {})", manifest.format,
                            kSupportedFormat));
  }
  if (manifest.fs_game != kRequiredFsGame) {
    return fail("only the VELMORA mods/zenthor folder is supported");
  }
  if (auto status = check_server_address(manifest.server); !status) return status;

  // Windows folders ignore case, so paths differing only in case name the same file.
  std::unordered_set<std::string> seen;
  seen.reserve(manifest.files.size());
  for (const FileEntry& file : manifest.files) {
    if (auto status = check_client_path(file.path); !status) return status;
    if (!is_sha256_hex(file.sha256)) return fail("invalid SHA256 digest");
    if (!seen.insert(text::ascii_lower(file.path)).second) {
      return fail("duplicate manifest path " + file.path);
    }
  }
  for (const auto* names : {&manifest.maps, &manifest.extra_maps}) {
    for (const std::string& name : *names) {
      if (auto status = check_file_name(name); !status) return status;
      if (auto status = check_map_folder(name); !status) return status;
    }
  }
  for (const Link& link : manifest.links) {
    const std::string url = text::ascii_lower(link.url);
    if (!url.starts_with("https://") && !url.starts_with("http://")) {
      return fail("link " + link.label + " must be an http(s) URL");
    }
  }
  return check_download_sources(manifest, false);
}

Status check_download_sources(const Manifest& manifest, bool is_public) {
  if (manifest.mirrors.empty()) return fail("manifest has no file mirror");
  for (const std::string& mirror : manifest.mirrors) {
    if (auto status = check_download_url(mirror, is_public, false); !status) return status;
  }
  if (manifest.launcher) {
    const LauncherUpdate& update = *manifest.launcher;
    if (auto status = check_executable_download(update.url, update.sha256, is_public); !status) {
      return status;
    }
  }
  if (manifest.cod4x) {
    const Cod4xInstaller& installer = *manifest.cod4x;
    if (auto status = check_executable_download(installer.url, installer.sha256, is_public);
        !status) {
      return status;
    }
  }
  return {};
}

}  // namespace zenthor
