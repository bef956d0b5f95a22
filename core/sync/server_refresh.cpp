/*
 * Rebuilds a host's file list from a local server folder named among its mirrors.
 * refresh_from_server_folder finds that folder and seeds the hash cache with listed digests for
 * files that cannot have changed. It keeps the rotation maps found on disk, treats every other map
 * folder as an extra, and then calls build_file_list. build_file_list scans the mod folder and
 * each map folder, hashing asset files through the cache under "mirror:" keys. Links and special
 * items are reported through a SkipReport and never entered. A new list, stamped by built_at_now
 * in the form parse_built_at reads, is returned only when files, maps or extra maps differ.
 */
#include "core/sync/server_refresh.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/folder_listing.hpp"
#include "core/platform/links.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMirrorKeyPrefix = "mirror:";

// The server's copies live in the same hash cache as the player's; the prefix keeps them apart.
std::string mirror_key(std::string_view relative) {
  std::string key(kMirrorKeyPrefix);
  // Backslashes become forward slashes, so "usermaps\a\a.ff" and "usermaps/a/a.ff" share one cache
  // key.
  for (char c : relative) key += c == '\\' ? '/' : c;
  return key;
}

bool ends_with_ascii_case(std::string_view text, std::string_view suffix) {
  // This also keeps the iterator arithmetic below from stepping before the start of `text`.
  if (text.size() < suffix.size()) return false;
  // Only ASCII letters are folded, so "MAP.IWD" matches ".iwd" while any other byte must match
  // exactly.
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      auto lower = [](char c) {
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                      };
                      return lower(a) == lower(b);
                    });
}

// A file's last-write time in whole seconds since 1970; 0 for earlier times.
std::int64_t mtime_seconds(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
  // Flooring first means a time half a second before 1970 becomes -1 and is then clamped to 0.
  return std::max<std::int64_t>(seconds, 0);
}

// An asset file name: valid Unicode ending in .iwd or .ff.
bool is_asset_name(const std::string& name) {
  return is_valid_utf8(name) &&
         (ends_with_ascii_case(name, ".iwd") || ends_with_ascii_case(name, ".ff"));
}

// The one rule for what a scan never enters or reads, shared by the host's build and the
// launcher's refresh (and matching what `zenthor serve` refuses): a link, to a file or a folder,
// and anything that is neither a plain file nor a folder. Returns whether `kind` is left out,
// after reporting it.
bool skipped(platform::ItemKind kind, const fs::path& path, const SkipReport& report) {
  std::string_view reason;
  if (kind == platform::ItemKind::Link) reason = "it is a link";
  if (kind == platform::ItemKind::Other) reason = "it is not a regular file or folder";
  // Plain files and folders are kept without any report.
  if (reason.empty()) return false;
  if (report) report("skipped " + platform::path_to_utf8(path) + ": " + std::string(reason));
  return true;
}

// Whether `path` is a link, looked at without following it; a link is reported.
bool skipped_link(const fs::path& path, const SkipReport& report) {
  // When the link state cannot be read, the path is not counted as a link here.
  const auto state = platform::link_state(path);
  return state && *state == platform::LinkState::Link &&
         skipped(platform::ItemKind::Link, path, report);
}

// The first mirror that names a local folder that exists (links to folders followed).
std::optional<fs::path> find_server_folder(const std::vector<std::string>& mirrors) {
  for (const std::string& mirror : mirrors) {
    const Source source = classify_source(mirror);
    // Mirrors are tried in list order; remote sources and empty locations never qualify.
    if (source.kind != SourceKind::Local || source.location.empty()) continue;
    std::error_code ec;
    const fs::path folder = platform::path_from_utf8(source.location);
    // A missing path only makes is_directory false through `ec`, and the next mirror is tried.
    if (fs::is_directory(folder, ec)) return folder;
  }
  return std::nullopt;
}

// Records the listed digest of every server file that is older than the list and still has the
// listed size: such a file cannot have changed since the list was built, so it is not read.
void trust_listed_digests(const Manifest& manifest, const fs::path& server_folder,
                          HashCache& cache) {
  const std::optional<std::int64_t> built_at = parse_built_at(manifest.built_at);
  // An unreadable built_at trusts nothing, so every file is hashed by the scan.
  if (!built_at) return;
  for (const FileEntry& entry : manifest.files) {
    const fs::path local = join_relative(server_folder, entry.path);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(local, ec);
    if (ec || size != entry.size) continue;
    const fs::file_time_type time = fs::last_write_time(local, ec);
    // Only strictly older files are trusted: with built_at 1000, an mtime of 999 is trusted and
    // one of 1000 is read again.
    if (ec || mtime_seconds(time) >= *built_at) continue;
    // The key is the one scan_folder later passes to sha256_of for the same path.
    cache.record(mirror_key(entry.path), local, entry.sha256);
  }
}

}  // namespace

std::vector<std::string> list_map_folders(const fs::path& server_folder, const SkipReport& report) {
  std::vector<std::string> names;
  const fs::path usermaps = server_folder / "usermaps";
  // A linked usermaps yields no maps at all.
  if (skipped_link(usermaps, report)) return names;
  const auto items = platform::list_folder(usermaps);
  if (!items) return names;
  for (const platform::FolderItem& item : *items) {
    // Items with non-Unicode names are dropped silently; links and special items are reported.
    if (!item.unicode_name ||
        skipped(item.kind, usermaps / platform::path_from_utf8(item.name), report))
      continue;
    if (item.kind != platform::ItemKind::Folder) continue;
    const fs::path map_file = usermaps / platform::path_from_utf8(item.name) /
                              platform::path_from_utf8(item.name + ".ff");
    const auto map_file_status = platform::link_status(map_file);
    // A folder without "{name}.ff" as a regular file is not a map folder.
    if (!map_file_status || map_file_status->kind != platform::FileKind::Regular) continue;
    names.push_back(item.name);
  }
  // refresh_from_server_folder relies on this order for binary_search.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The asset files directly in one folder, as file list entries under `prefix`.
Status scan_folder(const fs::path& folder, std::string_view prefix, bool optional, HashCache& cache,
                   std::vector<FileEntry>& out, const SkipReport& report) {
  const auto items = platform::list_folder(folder);
  // Unlike list_map_folders, an unreadable folder here fails the whole scan.
  if (!items)
    return fail(Error::system(items.error()).context("read " + platform::path_to_utf8(folder)));
  std::vector<std::string> names;
  for (const platform::FolderItem& item : *items) {
    if (skipped(item.kind, folder / platform::path_from_utf8(item.name), report)) continue;
    // Other plain files, such as ones with other extensions, are ignored without a report.
    if (item.kind == platform::ItemKind::File && item.unicode_name && is_asset_name(item.name)) {
      names.push_back(item.name);
    }
  }
  // Sorting gives the same entries in the same order on every scan, whatever order the listing
  // returns.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    std::string relative = std::string(prefix) + "/" + name;
    // The first path that breaks the client path rules stops the scan.
    if (Status rule = check_client_path(relative); !rule) return rule;
    const fs::path local = folder / platform::path_from_utf8(name);
    std::error_code size_ec;
    const std::uintmax_t size = fs::file_size(local, size_ec);
    if (size_ec)
      return fail(Error::system(size_ec).context("stat " + platform::path_to_utf8(local)));
    // The digest is looked up in the cache under the mirror key, so one trusted by
    // trust_listed_digests can be reused.
    Result<std::string> digest = cache.sha256_of(mirror_key(relative), local);
    if (!digest) return fail(std::move(digest.error()));
    out.push_back(FileEntry{.path = std::move(relative),
                            .size = static_cast<std::uint64_t>(size),
                            .sha256 = std::move(*digest),
                            .optional = optional});
  }
  return {};
}

Status check_map_names(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Both rules are applied to every name, and the first name that fails stops the check.
    if (Status rule = check_file_name(name); !rule) return rule;
    if (Status rule = check_map_folder(name); !rule) return rule;
  }
  return {};
}

Status scan_maps(const fs::path& server_folder, const std::vector<std::string>& names,
                 bool optional, HashCache& cache, std::vector<FileEntry>& out,
                 const SkipReport& report) {
  for (const std::string& name : names) {
    const fs::path folder = server_folder / "usermaps" / platform::path_from_utf8(name);
    std::error_code ec;
    // usermaps is checked again for each map; a link, a missing folder or a non-folder all give
    // the same failure.
    if (skipped_link(server_folder / "usermaps", report) || skipped_link(folder, report) ||
        !fs::is_directory(folder, ec)) {
      return fail("map folder " + platform::path_to_utf8(folder) + " does not exist");
    }
    // Entries come out as "usermaps/{name}/{file}".
    if (Status scanned = scan_folder(folder, "usermaps/" + name, optional, cache, out, report);
        !scanned) {
      return with_context(std::move(scanned), "scanning " + platform::path_to_utf8(folder));
    }
  }
  return {};
}

// Days from 1970-01-01 to a proleptic Gregorian date (months and days may overflow forward).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Counting years from March puts the leap day at the end of each year.
  year -= month <= 2 ? 1 : 0;
  // This rounds toward negative infinity so years before 0 fall into the right 400-year era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Day 0 is March 1: month 3, day 1 gives (0 + 2) / 5 + 0 = 0; January 1 maps to month index 10
  // and gives (1530 + 2) / 5 = 306.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Check with 1970-01-01: the year becomes 1969, era 4, year_of_era 369, day_of_year 306,
  // day_of_era 134685 + 92 - 3 + 306 = 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

}  // namespace

std::optional<std::int64_t> parse_built_at(std::string_view text) {
  text = trim_white_space(text);
  // The shape has fixed widths: separators at offsets 4, 7, 10, 13 and 16, with digits between
  // them.
  if (text.size() < 20) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  bool digits_ok = true;
  // Each field is read to its end even after a bad character; digits_ok rejects the whole text
  // afterwards.
  auto number = [&](std::size_t offset, std::size_t length) {
    unsigned value = 0;
    for (std::size_t i = offset; i < offset + length; ++i) {
      if (text[i] < '0' || text[i] > '9') digits_ok = false;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
  };
  const unsigned year = number(0, 4);
  const unsigned month = number(5, 2);
  const unsigned day = number(8, 2);
  const unsigned hour = number(11, 2);
  const unsigned minute = number(14, 2);
  const unsigned second = number(17, 2);
  if (!digits_ok) return std::nullopt;
  // The day is only capped at 31, so "2026-02-31" counts as March 3 through days_from_civil; 60
  // seconds allows a leap second.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour >= 24 || minute >= 60 || second > 60) {
    return std::nullopt;
  }
  const std::int64_t seconds =
      days_from_civil(year, month, day) * 86'400 + hour * 3'600LL + minute * 60LL + second;
  // Any time before 1970 is refused.
  if (seconds < 0) return std::nullopt;
  return seconds;
}

std::string built_at_now() {
  using namespace std::chrono;
  // Flooring to whole seconds keeps hh_mm_ss integral, so the seconds print without a fraction.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  // The output has the same fixed widths and trailing "Z" that parse_built_at reads, for
  // four-digit years.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

std::optional<fs::path> local_file_list_path(const ListSource& source) {
  // No path, or an empty one, means there is no local list.
  if (!source.local_path || source.local_path->empty()) return std::nullopt;
  std::error_code ec;
  // A missing path only sets `ec`; is_regular_file follows links, so a link to a regular file is
  // accepted.
  if (!fs::is_regular_file(*source.local_path, ec)) return std::nullopt;
  return source.local_path;
}

Result<std::vector<FileEntry>> build_file_list(const fs::path& server_folder,
                                               std::string_view fs_game,
                                               const std::vector<std::string>& maps,
                                               const std::vector<std::string>& extra_maps,
                                               HashCache& cache, const SkipReport& report) {
  // Only kModFolder is accepted as the fs_game value.
  if (fs_game != kModFolder) return fail("only the VELMORA mods/zenthor folder is supported");
  // Every map name is checked before any file is read.
  if (Status names = check_map_names(maps); !names) return fail(std::move(names.error()));
  if (Status names = check_map_names(extra_maps); !names) return fail(std::move(names.error()));

  std::vector<FileEntry> files;
  const fs::path mod_folder = join_relative(server_folder, kModFolder);
  // A linked mod folder (or "mods") is left out like any other link: its files are not listed.
  if (!skipped_link(mod_folder.parent_path(), report) && !skipped_link(mod_folder, report)) {
    if (Status scanned = scan_folder(mod_folder, kModFolder, false, cache, files, report);
        !scanned) {
      return fail(std::move(scanned.error())
                      .context("scanning mod folder " + platform::path_to_utf8(mod_folder)));
    }
  }
  // Rotation maps are required and extra maps optional; a missing folder in either one fails the
  // build.
  if (Status scanned = scan_maps(server_folder, maps, false, cache, files, report); !scanned) {
    return fail(std::move(scanned.error()));
  }
  if (Status scanned = scan_maps(server_folder, extra_maps, true, cache, files, report); !scanned) {
    return fail(std::move(scanned.error()));
  }
  // The final byte-order sort mixes mod and map entries, so the list order does not depend on scan
  // order.
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
  return files;
}

Result<std::optional<Manifest>> refresh_from_server_folder(const Manifest& manifest,
                                                           HashCache& cache) {
  const std::optional<fs::path> server_folder = find_server_folder(manifest.mirrors);
  // With no local server folder there is nothing to refresh, and that is not an error.
  if (!server_folder) return std::nullopt;

  // This must come before build_file_list so that the scan's cache lookups find the trusted
  // digests.
  trust_listed_digests(manifest, *server_folder, cache);

  const SkipReport to_log = [](const std::string& line) { log_line(line); };
  const std::vector<std::string> present = list_map_folders(*server_folder, to_log);
  auto is_present = [&](const std::string& name) {
    return std::binary_search(present.begin(), present.end(), name);
  };
  // A name listed twice in the rotation is kept once: listing its files twice would make a list
  // that fails the duplicate-path rule.
  std::vector<std::string> maps;
  for (const std::string& name : manifest.maps) {
    // Rotation maps missing on disk are dropped, and the rotation's order is kept.
    if (is_present(name) && std::find(maps.begin(), maps.end(), name) == maps.end()) {
      maps.push_back(name);
    }
  }
  std::vector<std::string> extra_maps;
  // `present` is sorted, so extra_maps comes out sorted too.
  for (const std::string& name : present) {
    if (std::find(maps.begin(), maps.end(), name) == maps.end()) extra_maps.push_back(name);
  }

  Result<std::vector<FileEntry>> files =
      build_file_list(*server_folder, manifest.fs_game, maps, extra_maps, cache, to_log);
  if (!files) {
    return fail(
        std::move(files.error()).context("rescan " + platform::path_to_utf8(*server_folder)));
  }

  // A list that never used optional files keeps not using them.
  const bool uses_optional = std::any_of(manifest.files.begin(), manifest.files.end(),
                                         [](const FileEntry& entry) { return entry.optional; });
  // When no old entry was optional, the new ones are all made required as well.
  if (!uses_optional) {
    for (FileEntry& entry : *files) entry.optional = false;
  }

  // built_at is left out of the comparison, so an unchanged folder yields nothing rather than a
  // list that differs only in its time.
  if (*files == manifest.files && maps == manifest.maps && extra_maps == manifest.extra_maps) {
    return std::nullopt;
  }
  // The copy keeps every other field, such as mirrors and fs_game.
  Manifest refreshed = manifest;
  refreshed.files = std::move(*files);
  refreshed.maps = std::move(maps);
  refreshed.extra_maps = std::move(extra_maps);
  refreshed.built_at = built_at_now();
  return refreshed;
}

}  // namespace zenthor
