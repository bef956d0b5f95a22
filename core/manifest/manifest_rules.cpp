// The whole-list rules: a file list passes all of them or is refused with the first broken one.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"

namespace zenthor {

namespace {

constexpr std::uint32_t kSupportedFormat = 1;

// The paths seen so far, compared without regard to ASCII case (Windows folders ignore case,
// so such paths name the same file). Open addressing over the caller's strings: no copy and no
// allocation per path, which keeps the check of a very large list fast.
class CaseInsensitivePathSet {
 public:
  explicit CaseInsensitivePathSet(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, std::string_view());
    used_.assign(capacity, false);
  }

  // False when an equal path is already in the set.
  bool insert(std::string_view path) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(path) & mask;; i = (i + 1) & mask) {
      if (!used_[i]) {
        slots_[i] = path;
        used_[i] = true;
        return true;
      }
      if (text::iequals_ascii(slots_[i], path)) return false;
    }
  }

 private:
  static std::size_t hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : text) {
      h ^= static_cast<unsigned char>(text::ascii_lower(c));
      h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  std::vector<std::string_view> slots_;
  std::vector<bool> used_;
};

// The structure rules. Given a list it may change (parse_manifest), it also turns the file
// digests to small letters, in the same pass over the files as the checks.
template <typename M>
Status check_structure(M& manifest) {
  if (manifest.format != kSupportedFormat) {
    return fail(fmt::format("manifest format {} is not supported (expected {})", manifest.format,
                            kSupportedFormat));
  }
  if (manifest.fs_game != kModFolder) {
    return fail("only the VELMORA mods/zenthor folder is supported");
  }
  if (auto status = check_server_address(manifest.server); !status) return status;

  CaseInsensitivePathSet seen(manifest.files.size());
  for (auto& file : manifest.files) {
    if constexpr (!std::is_const_v<M>) {
      for (char& c : file.sha256) c = text::ascii_lower(c);
    }
    if (auto status = check_client_path(file.path); !status) return status;
    if (!is_sha256_hex(file.sha256)) return fail("invalid SHA256 digest");
    if (!seen.insert(file.path)) {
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

}  // namespace

Result<Manifest> parse_manifest(std::string_view bytes) {
  Result<Manifest> manifest =
      with_context(Manifest::from_json(bytes), "manifest is not valid JSON");
  if (!manifest) return manifest;
  if (auto status = check_structure(*manifest); !status) return fail(std::move(status.error()));
  return manifest;
}

Status check_manifest(const Manifest& manifest) { return check_structure(manifest); }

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
