#include "core/sync/strays.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/manifest/text_classes.hpp"
#include "core/platform/files.hpp"
#include "core/platform/folder_listing.hpp"
#include "core/platform/links.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kModFolder = "mods/zenthor";
constexpr std::string_view kModPrefix = "mods/zenthor/";
constexpr char kAsideFolder[] = "_not_on_server";

// Lower-cased file names of every listed file under mods/zenthor.
std::unordered_set<std::string> listed_names(const Manifest& manifest) {
  std::unordered_set<std::string> names;
  for (const FileEntry& entry : manifest.files) {
    if (!entry.path.starts_with(kModPrefix)) continue;
    names.insert(text::ascii_lower(entry.path.substr(entry.path.rfind('/') + 1)));
  }
  return names;
}

// A free name for an older copy already in the aside folder: "z_old (1).iwd", "z_old (2).iwd"...
std::optional<fs::path> free_sibling_name(const fs::path& taken) {
  const std::string stem = taken.stem().string();
  const std::string extension = taken.extension().string();
  for (int n = 1; n < 10000; ++n) {
    fs::path candidate = taken.parent_path() / (stem + " (" + std::to_string(n) + ")" + extension);
    auto state = platform::link_state(candidate);
    if (state && *state == platform::LinkState::Absent) return candidate;
  }
  return std::nullopt;
}

// Moves an earlier copy at `target` out of the way so that the stray does not destroy it. A stray
// that has vanished fails here, before anything is touched.
std::error_code keep_older_copy(const fs::path& stray, const fs::path& target) {
  auto present = platform::link_state(stray);
  if (!present) return present.error();
  if (*present == platform::LinkState::Absent) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  auto state = platform::link_state(target);
  if (!state) return state.error();
  if (*state == platform::LinkState::Absent) return {};
  auto spare = free_sibling_name(target);
  if (!spare) return std::make_error_code(std::errc::file_exists);
  return platform::replace_file(target, *spare);
}

}  // namespace

std::vector<fs::path> find_strays(const Manifest& manifest, const fs::path& mod_base) {
  // The search reads nothing through a link, just as the scan writes nothing through one.
  if (!check_destination(mod_base, kModFolder)) return {};
  const fs::path folder = join_relative(mod_base, kModFolder);
  auto items = platform::list_folder(folder);
  if (!items) return {};

  const auto listed = listed_names(manifest);
  std::vector<std::string> names;
  for (const platform::FolderItem& item : *items) {
    if (!item.unicode_name || item.kind != platform::ItemKind::File) continue;
    std::string lower = text::ascii_lower(item.name);
    if (!lower.ends_with(".iwd") || listed.contains(lower)) continue;
    names.push_back(item.name);
  }
  // One folder: path order is the byte order of the names (capitals before small letters).
  std::sort(names.begin(), names.end());

  std::vector<fs::path> strays;
  strays.reserve(names.size());
  for (const std::string& name : names) strays.push_back(folder / name);
  return strays;
}

Result<std::size_t> move_strays_aside(const std::vector<fs::path>& strays) {
  std::size_t moved = 0;
  for (const fs::path& stray : strays) {
    if (!stray.has_parent_path()) continue;
    const fs::path aside = stray.parent_path() / kAsideFolder;
    std::error_code ec;
    fs::create_directories(aside, ec);
    if (ec) return fail(Error::system(ec));
    if (!stray.has_filename()) continue;

    const fs::path target = aside / stray.filename();
    if (auto failed = keep_older_copy(stray, target)) {
      return fail(Error::system(failed).context("move " + stray.string() + " aside"));
    }
    if (auto failed = platform::replace_file(stray, target)) {
      return fail(Error::system(failed).context("move " + stray.string() + " aside"));
    }
    ++moved;
  }
  return moved;
}

}  // namespace zenthor
