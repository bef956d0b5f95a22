// The whole-list rules: a file list passes all of them or is refused with the first broken one.

#include <algorithm>
#include <cstdint>
#include <cstring>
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
    slots_.assign(capacity, Slot{});
    paths_.reserve(expected);
  }

  // False when an equal path is already in the set.
  bool insert(std::string_view path) {
    const std::uint64_t h = hash(path);
    // The slot keeps 32 bits of the hash (never 0, which marks a free slot) and where the path
    // is: eight bytes, so that the table of a large list stays in the processor's cache.
    const auto tag = static_cast<std::uint32_t>(h >> 32) | 1u;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.tag == 0) {
        slot = {tag, static_cast<std::uint32_t>(paths_.size())};
        paths_.push_back(path);
        return true;
      }
      if (slot.tag == tag && text::iequals_ascii(paths_[slot.index], path)) return false;
    }
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t index = 0;
  };

  // Eight bytes at a time, each capital letter turned small on the way: a byte is a capital
  // when adding 0x80 - 'A' to its low seven bits sets the top bit and adding 0x80 - 'Z' - 1
  // does not, and its top bit was clear.
  static std::uint64_t folded_word(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kTops = kOnes * 0x80;
    const std::uint64_t low7 = x & ~kTops;
    const std::uint64_t from_a = low7 + kOnes * (0x80 - 'A');
    const std::uint64_t past_z = low7 + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = (from_a ^ past_z) & ~x & kTops;
    return x | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between 'A' and 'a'
  }

  static std::uint64_t hash(std::string_view text) {
    std::uint64_t h = text.size();
    for (std::size_t i = 0; i < text.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, std::min<std::size_t>(8, text.size() - i));
      h = (h ^ folded_word(word)) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 32;
    }
    return h;
  }

  std::vector<Slot> slots_;
  std::vector<std::string_view> paths_;  // in the order they came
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

Result<Manifest> parse_manifest(const std::string& bytes) {
  Result<Manifest> manifest =
      with_context(Manifest::from_json(bytes), "manifest is not valid JSON");
  if (!manifest) return manifest;
  if (auto status = check_structure(*manifest); !status) return fail(std::move(status.error()));
  return manifest;
}

Status check_manifest(const Manifest& manifest) { return check_structure(manifest); }

Status check_download_sources(const Manifest& manifest, bool is_public) {
  if (manifest.mirrors.empty()) return fail("manifest has no file mirror");
  for (const auto* mirrors : {&manifest.mirrors, &manifest.fallback_mirrors}) {
    for (const std::string& mirror : *mirrors) {
      if (auto status = check_download_url(mirror, is_public, false); !status) return status;
    }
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
