#include "core/sync/strays.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/manifest/manifest.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/folder_listing.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/links.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/writer_lock.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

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

// A free name in `aside` for an older copy of `name`: "z_old (1).iwd", "z_old (2).iwd"...
std::optional<std::string> free_sibling_name(const platform::FolderHandle& aside,
                                             const std::string& name) {
  const fs::path taken = platform::path_from_utf8(name);
  const std::string stem = platform::path_to_utf8(taken.stem());
  const std::string extension = platform::path_to_utf8(taken.extension());
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    auto state = aside.status_of(candidate);
    if (!state && state.error() == std::errc::no_such_file_or_directory) return candidate;
  }
  return std::nullopt;
}

// Moves the stray `name` from the mod folder into `aside`, both open folders. An earlier copy of
// the same name in `aside` is kept under a free name rather than destroyed. A stray that has
// vanished, or become a link or anything but a plain file, fails before anything is touched.
Status move_one(const platform::FolderHandle& mod_folder, const platform::FolderHandle& aside,
                const fs::path& stray, const std::string& name) {
  auto status = mod_folder.status_of(name);
  if (!status) return fail(Error::system(status.error()));
  if (status->kind == platform::FileKind::Link) return fail(link_error(stray));
  if (status->kind != platform::FileKind::Regular) {
    return fail(handle_error(platform::not_regular_file(), stray, ""));
  }
  auto older = aside.status_of(name);
  if (older) {
    auto spare = free_sibling_name(aside, name);
    if (!spare) return fail(Error::system(std::make_error_code(std::errc::file_exists)));
    if (auto kept = aside.rename(name, aside, *spare)) return fail(Error::system(kept));
  } else if (older.error() != std::errc::no_such_file_or_directory) {
    return fail(Error::system(older.error()));
  }
  if (auto moved = mod_folder.rename(name, aside, name)) return fail(Error::system(moved));
  return {};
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
  for (const std::string& name : names) strays.push_back(folder / platform::path_from_utf8(name));
  return strays;
}

Result<std::size_t> move_strays_aside(const std::vector<fs::path>& strays) {
  if (strays.empty()) return 0;
  // Strays are found at {mod base}/mods/zenthor/{name}.
  return move_strays_aside(strays.front().parent_path().parent_path().parent_path(), strays);
}

Result<std::size_t> move_strays_aside(const fs::path& mod_base,
                                      const std::vector<fs::path>& strays) {
  const DestinationFolder mods(mod_base, std::string(kModPrefix) + kAsideFolder);
  const fs::path aside_path = mods.destination();
  // Taken at the first stray that has a folder: nothing else writes in the mod folder meanwhile
  // (another launcher's download run).
  std::optional<platform::FolderLock> lock;
  // Both folders are opened from the mod base down without following a link, and every move is
  // a rename between those two handles.
  std::optional<platform::FolderHandle> mod_folder;
  std::optional<platform::FolderHandle> aside;

  std::size_t moved = 0;
  for (const fs::path& stray : strays) {
    if (!stray.has_parent_path()) continue;
    if (!lock) {
      auto locked = lock_for_writing(mod_base);
      if (!locked) return fail(std::move(locked.error()));
      lock.emplace(std::move(*locked));
      auto opened = mods.open(/*create=*/false);
      if (!opened) return fail(std::move(opened.error()));
      mod_folder.emplace(std::move(*opened));
      auto made = mod_folder->open_folder(kAsideFolder, /*create=*/true);
      if (!made) {
        if (platform::is_link_refused(made.error())) return fail(link_error(aside_path));
        return fail(Error::system(made.error()));
      }
      aside.emplace(std::move(*made));
    }
    if (!stray.has_filename()) continue;

    const std::string where = "move " + platform::path_to_utf8(stray) + " aside";
    if (stray.parent_path() != mods.folder_path()) {
      return fail(Error(platform::path_to_utf8(stray) + " is not in " +
                        platform::path_to_utf8(mods.folder_path()))
                      .context(where));
    }
    if (auto done = move_one(*mod_folder, *aside, stray, platform::path_to_utf8(stray.filename()));
        !done) {
      return fail(std::move(done.error()).context(where));
    }
    ++moved;
  }
  return moved;
}

}  // namespace zenthor
