/*
 * Tests rescanning a host's server folder against its published file list.
 * refresh_from_server_folder takes a Manifest and a HashCache and returns an error, an empty
 * optional when the folder still matches the list, or a new Manifest with fresh files, maps and
 * built_at. The fixture writes four files dated 48 hours back and lists them as built now, so a
 * test can choose between trusting the list by time and reading the files. kListedOnly shows which
 * path was taken. The lower-level build_file_list, list_map_folders, parse_built_at, built_at_now
 * and local_file_list_path are also checked directly.
 */
#include "core/sync/server_refresh.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/sync/file_hash.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// A digest no real file of these tests has: if the refresh trusts the list it keeps this value,
// if it reads the file it replaces it with the real one.
const std::string kListedOnly(64, 'a');

// A host's server folder with its file list, laid out like a player's mod base.
class ServerRefreshTest : public ::testing::Test {
 protected:
  // Root of the host's folder inside the test's temporary directory; every file, mirror and
  // expected error path is built from it.
  fs::path server() const { return dir_.path() / "server"; }

  // Each call writes the bytes and then sets the file time 48 hours back, so a list stamped by
  // built_at_now is always newer than the file.
  void add_file(const std::string& relative, const std::string& bytes) {
    write_file(server() / relative, bytes);
    // Every file of the fixture is older than any list built "now".
    fs::last_write_time(server() / relative,
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
  }

  // Reads the size and SHA-256 from disk at call time, so the file must exist: value() throws if
  // the digest cannot be had. The path stays relative with forward slashes, as the list stores it.
  FileEntry real_entry(const std::string& relative, bool optional = false) const {
    const fs::path local = server() / relative;
    return FileEntry{.path = relative,
                     .size = fs::file_size(local),
                     .sha256 = file_sha256(local).value(),
                     .optional = optional};
  }

  // The list a host would have published for the folder as it is now.
  Manifest listed(std::vector<FileEntry> files, std::vector<std::string> maps = {},
                  std::vector<std::string> extra_maps = {}) const {
    // The only mirror is the plain server folder path, so a refresh of this list finds a local
    // folder on its first try.
    Manifest manifest;
    manifest.format = 1;
    manifest.name = "Test server";
    manifest.fs_game = "mods/zenthor";
    manifest.server = "127.0.0.1:28960";
    manifest.mirrors = {server().string()};
    // Stamped after add_file backdated every file, so by default each file is older than the list.
    manifest.built_at = built_at_now();
    manifest.files = std::move(files);
    manifest.maps = std::move(maps);
    manifest.extra_maps = std::move(extra_maps);
    manifest.motd = "hello";
    return manifest;
  }

  // Two assets in the mod folder and one map folder whose name matches its own .ff, which is what
  // makes it count as a map. Called again by FailuresCarryTheRescanContext to rebuild the folder
  // after removing it.
  void SetUp() override {
    add_file("mods/zenthor/z_mod.iwd", "mod archive");
    add_file("mods/zenthor/mod.ff", "mod fastfile");
    add_file("usermaps/mp_alpha/mp_alpha.ff", "alpha map");
    add_file("usermaps/mp_alpha/mp_alpha_load.ff", "alpha loadscreen");
  }

  // Kept in path order (mod.ff before z_mod.iwd, mods before usermaps), the order refresh returns,
  // so whole vectors can be compared with EXPECT_EQ. optional_alpha marks the mp_alpha files
  // optional, as an extra map's files are.
  std::vector<FileEntry> base_files(bool optional_alpha = false) const {
    return {real_entry("mods/zenthor/mod.ff"), real_entry("mods/zenthor/z_mod.iwd"),
            real_entry("usermaps/mp_alpha/mp_alpha.ff", optional_alpha),
            real_entry("usermaps/mp_alpha/mp_alpha_load.ff", optional_alpha)};
  }

  TempDir dir_;
  // Shared by every refresh in one test; entries are keyed "mirror:" plus the relative path and
  // hold the digest last seen for that file.
  HashCache cache_;
};

// No mirror names a local folder, so there is nothing to rescan: the result is success with no new
// list, the wrong digest on files[0] goes unnoticed, and the cache is neither filled nor marked
// dirty.
TEST_F(ServerRefreshTest, OnlyWebMirrorsListNoFolder) {
  Manifest manifest = listed(base_files(), {"mp_alpha"});
  manifest.mirrors = {"https://files.example.net/zenthor", "http://127.0.0.1:1/files"};
  manifest.files[0].sha256 = kListedOnly;

  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_FALSE(result->has_value());
  EXPECT_TRUE(cache_.entries().empty());
  EXPECT_FALSE(cache_.dirty());
}

TEST_F(ServerRefreshTest, MissingLocalMirrorIsSkippedForTheNextOne) {
  Manifest manifest = listed(base_files(), {"mp_alpha"});
  manifest.mirrors = {(dir_.path() / "gone").string(), "https://files.example.net/zenthor",
                      "file://" + server().string()};
  add_file("usermaps/mp_beta/mp_beta.ff", "beta map");

  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->extra_maps, std::vector<std::string>{"mp_beta"});

  // With only the missing folder left there is no mirror to use, which is success with nothing new
  // rather than an error.
  manifest.mirrors = {(dir_.path() / "gone").string()};
  const auto nothing = refresh_from_server_folder(manifest, cache_);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
}

// The listed digests are deliberately wrong: had any file been read, its real digest would
// differ from the list and a new list would come back.
TEST_F(ServerRefreshTest, UnchangedFolderBuiltAfterItsFilesReadsNoFile) {
  std::vector<FileEntry> files = base_files();
  for (FileEntry& entry : files) entry.sha256 = kListedOnly;
  const Manifest manifest = listed(files, {"mp_alpha"});

  // Every file is older than built_at, so each listed digest is taken as it is and recorded in the
  // cache under its "mirror:" key without a read.
  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_FALSE(result->has_value());
  ASSERT_EQ(cache_.entries().size(), 4u);
  for (const FileEntry& entry : files) {
    ASSERT_TRUE(cache_.entries().contains("mirror:" + entry.path)) << entry.path;
    EXPECT_EQ(cache_.entries().at("mirror:" + entry.path).sha256, kListedOnly);
  }
}

TEST_F(ServerRefreshTest, FileNewerThanTheListIsReadAgain) {
  std::vector<FileEntry> files = base_files();
  files[1].sha256 = kListedOnly;  // mods/zenthor/z_mod.iwd
  Manifest manifest = listed(files, {"mp_alpha"});
  // A built_at earlier than the files' backdated times makes every file newer than the list, so
  // all are read. z_mod.iwd's wrong digest is replaced, which yields a new list with a renewed
  // stamp.
  manifest.built_at = "2001-01-01T00:00:00Z";

  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->files, base_files());
  EXPECT_NE((*result)->built_at, manifest.built_at);
}

TEST_F(ServerRefreshTest, ShortBuiltAtTrustsNothing) {
  // None of these parse: too short, date only, empty, blank. No file can be shown older than the
  // list, so all four are read. Each case gets its own HashCache so one case's digests cannot
  // answer the next.
  for (const std::string built_at : {"2026-01-31T12:00Z", "2026-01-31", "", "  "}) {
    SCOPED_TRACE(built_at);
    HashCache cache;
    std::vector<FileEntry> files = base_files();
    for (FileEntry& entry : files) entry.sha256 = kListedOnly;
    Manifest manifest = listed(files, {"mp_alpha"});
    manifest.built_at = built_at;

    const auto result = refresh_from_server_folder(manifest, cache);

    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->files, base_files());
    for (const FileEntry& entry : base_files()) {
      EXPECT_EQ(cache.entries().at("mirror:" + entry.path).sha256, entry.sha256);
    }
  }
}

TEST_F(ServerRefreshTest, LaterRefreshesUseTheCacheInsteadOfReading) {
  Manifest manifest = listed(base_files(), {"mp_alpha"});
  // Unparsable, so the first refresh reads every file and records its digest.
  manifest.built_at = "not a time";
  ASSERT_TRUE(refresh_from_server_folder(manifest, cache_).has_value());

  // Replace a remembered digest (same size and time): a second refresh that read the file would
  // not see it.
  cache_.record("mirror:mods/zenthor/mod.ff", server() / "mods/zenthor/mod.ff", kListedOnly);
  // mod.ff's size and time are unchanged, so the refresh takes the recorded kListedOnly instead of
  // reading. Because that differs from the listed digest, a new list comes back carrying it.
  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->files[0].sha256, kListedOnly);
}

// A new map folder joins extra_maps. Its files are marked optional only when the old list already
// marked extra-map files optional. The old list's built_at is set far back so every file is read.
TEST_F(ServerRefreshTest, NewMapFolderBecomesAnExtraMap) {
  struct Case {
    const char* name;
    bool old_list_uses_optional;
    bool expected_optional;
  };
  for (const Case& c : {Case{"list with optional files", true, true},
                        Case{"list without optional files", false, false}}) {
    SCOPED_TRACE(c.name);
    HashCache cache;
    add_file("usermaps/mp_new/mp_new.ff", "new map");
    add_file("usermaps/mp_new/mp_new.iwd", "new map sounds");
    std::vector<FileEntry> files = base_files(c.old_list_uses_optional);
    const Manifest manifest =
        c.old_list_uses_optional ? listed(files, {}, {"mp_alpha"}) : listed(files, {"mp_alpha"});
    const std::string old_built_at = "2000-01-01T00:00:00Z";
    Manifest old = manifest;
    old.built_at = old_built_at;

    const auto result = refresh_from_server_folder(old, cache);

    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    ASSERT_TRUE(result->has_value());
    const Manifest& fresh = **result;
    if (c.old_list_uses_optional) {
      EXPECT_TRUE(fresh.maps.empty());
      EXPECT_EQ(fresh.extra_maps, (std::vector<std::string>{"mp_alpha", "mp_new"}));
    } else {
      EXPECT_EQ(fresh.maps, std::vector<std::string>{"mp_alpha"});
      EXPECT_EQ(fresh.extra_maps, std::vector<std::string>{"mp_new"});
    }
    std::vector<FileEntry> expected = base_files(c.old_list_uses_optional);
    // The new map's files follow the existing ones in path order: usermaps/mp_new sorts after
    // usermaps/mp_alpha.
    expected.push_back(real_entry("usermaps/mp_new/mp_new.ff", c.expected_optional));
    expected.push_back(real_entry("usermaps/mp_new/mp_new.iwd", c.expected_optional));
    EXPECT_EQ(fresh.files, expected);
    EXPECT_NE(fresh.built_at, old_built_at);
    ASSERT_TRUE(parse_built_at(fresh.built_at).has_value());
    // Everything that is not about the files stays as it was.
    EXPECT_EQ(fresh.name, old.name);
    EXPECT_EQ(fresh.mirrors, old.mirrors);
    EXPECT_EQ(fresh.motd, old.motd);
    EXPECT_EQ(fresh.server, old.server);
    // Removed so the second case starts from the same folder as the first.
    fs::remove_all(server() / "usermaps/mp_new");
  }
}

// mp_gone is in the rotation and the list, then its folder is deleted. The refresh drops the map
// and its file instead of failing, keeping mp_alpha.
TEST_F(ServerRefreshTest, RemovedRotationMapIsDropped) {
  add_file("usermaps/mp_gone/mp_gone.ff", "soon gone");
  std::vector<FileEntry> files = base_files();
  files.push_back(real_entry("usermaps/mp_gone/mp_gone.ff"));
  const Manifest manifest = listed(files, {"mp_gone", "mp_alpha"});
  fs::remove_all(server() / "usermaps/mp_gone");

  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->maps, std::vector<std::string>{"mp_alpha"});
  EXPECT_TRUE((*result)->extra_maps.empty());
  EXPECT_EQ((*result)->files, base_files());
}

// Each addition falls outside what the scan counts: a non-asset extension, a file in a mod
// subfolder, a map folder without its own-named .ff, a folder named like a .ff, and, off Windows,
// a link to a file. Since none enters the list, the folder still matches and no new list comes
// back.
TEST_F(ServerRefreshTest, IgnoresWhatIsNotAnAssetOrAMapFolder) {
  add_file("mods/zenthor/readme.txt", "not an asset");
  add_file("mods/zenthor/sub/deep.iwd", "in a subfolder");
  add_file("usermaps/mp_nofast/other.ff", "no mp_nofast.ff here");
  add_file("usermaps/mp_alpha/notes.txt", "not an asset");
  fs::create_directories(server() / "usermaps/mp_dir/mp_dir.ff");  // a folder, not a file
  // A file link reads as a plain file under Wine: there it would be an asset like any other.
  if (!test::kOnWindows) {
    fs::create_symlink(server() / "mods/zenthor/z_mod.iwd", server() / "mods/zenthor/link.iwd");
  }
  const Manifest manifest = listed(base_files(), {"mp_alpha"});

  const auto result = refresh_from_server_folder(manifest, cache_);

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_FALSE(result->has_value());
}

// Links, to files or folders, and special files are never followed or opened: each is left out
// and reported, the mod folder itself included.
TEST_F(ServerRefreshTest, LinksAndSpecialFilesAreSkippedAndReported) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "needs a file link and a named pipe in a folder; Wine reads the link as a plain file and "
      "has no such pipes");
#else
  // The map folder mp_out lives outside usermaps and is reached only through a folder link. The
  // named pipe carries a fastfile name, so only its type keeps it out.
  add_file("outside/mp_out/mp_out.ff", "outside map");
  fs::create_symlink(server() / "mods/zenthor/z_mod.iwd", server() / "mods/zenthor/link.iwd");
  fs::create_directory_symlink(server() / "outside/mp_out", server() / "usermaps/mp_out");
  ASSERT_EQ(::mkfifo((server() / "mods/zenthor/pipe.ff").c_str(), 0600), 0);
  std::vector<std::string> lines;
  // Collects each skip line passed to the report callback.
  const SkipReport report = [&](const std::string& line) { lines.push_back(line); };

  // Only the real map folder is listed. build_file_list gets mp_alpha as the rotation and no extra
  // maps, and reports the same skips while building the files.
  EXPECT_EQ(list_map_folders(server(), report), std::vector<std::string>{"mp_alpha"});
  const auto files = build_file_list(server(), "mods/zenthor", {"mp_alpha"}, {}, cache_, report);

  ASSERT_TRUE(files.has_value()) << files.error().to_string();
  EXPECT_EQ(*files, base_files());
  // The expected lines join with "/", which holds because this branch never runs on Windows.
  const std::string prefix = "skipped " + server().string();
  EXPECT_THAT(lines, testing::UnorderedElementsAre(
                         prefix + "/usermaps/mp_out: it is a link",
                         prefix + "/mods/zenthor/link.iwd: it is a link",
                         prefix + "/mods/zenthor/pipe.ff: it is not a regular file or folder"));

  // A linked mod folder lists nothing from behind the link.
  fs::rename(server() / "mods/zenthor", server() / "outside/zenthor");
  fs::create_directory_symlink(server() / "outside/zenthor", server() / "mods/zenthor");
  lines.clear();
  const auto linked = build_file_list(server(), "mods/zenthor", {"mp_alpha"}, {}, cache_, report);
  ASSERT_TRUE(linked.has_value()) << linked.error().to_string();
  EXPECT_EQ(*linked, (std::vector<FileEntry>{real_entry("usermaps/mp_alpha/mp_alpha.ff"),
                                             real_entry("usermaps/mp_alpha/mp_alpha_load.ff")}));
  EXPECT_THAT(lines, testing::ElementsAre(prefix + "/mods/zenthor: it is a link"));
#endif
}

// Each case damages a freshly rebuilt folder after the list is made. The error wraps the inner
// failure in "rescan <server folder>", and mod-folder failures also in "scanning mod folder
// <path>". A map folder with capitals is refused, not skipped.
TEST_F(ServerRefreshTest, FailuresCarryTheRescanContext) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    std::function<std::string(const fs::path&)> expected;
  };
  const std::vector<Case> cases = {
      {"map folder with capitals",
       [&](const fs::path&) { add_file("usermaps/Mp_Big/Mp_Big.ff", "big"); },
       [](const fs::path& s) { return "rescan " + s.string() + ": invalid map folder Mp_Big"; }},
      {"no mod folder", [](const fs::path& s) { fs::remove_all(s / "mods"); },
       [](const fs::path& s) {
         // make_preferred gives the platform's separator, matching how the error prints the mod
         // folder path.
         const std::string folder = (s / fs::path("mods/zenthor").make_preferred()).string();
         return "rescan " + s.string() + ": scanning mod folder " + folder + ": read " + folder +
                ": No such file or directory";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case left, then SetUp writes the four base files again; cache_
    // still carries digests from earlier cases.
    fs::remove_all(server());
    SetUp();
    const Manifest manifest = listed(base_files(), {"mp_alpha"});
    c.damage(server());

    const auto result = refresh_from_server_folder(manifest, cache_);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), c.expected(server()));
  }
}

// A file named after a device is not skipped like a link: it fails the whole rescan with the
// scanning context.
TEST_F(ServerRefreshTest, AReservedDeviceNameFailsTheRescan) {
  ZENTHOR_LINUX_ONLY("Windows has no file named after a device (con.iwd) to find");
  add_file("mods/zenthor/con.iwd", "device");
  const auto result = refresh_from_server_folder(listed(base_files(), {"mp_alpha"}), cache_);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "rescan " + server().string() + ": scanning mod folder " +
                                            (server() / "mods/zenthor").string() +
                                            ": reserved Windows client file name con.iwd");
}

// Three refusals: an fs_game other than exactly "mods/zenthor" (case counts), an extra map name
// with a space, and a rotation map whose folder is missing.
TEST_F(ServerRefreshTest, BuildFileListRefusesWhatTheClientWouldRefuse) {
  EXPECT_EQ(build_file_list(server(), "mods/Zenthor", {}, {}, cache_).error().to_string(),
            "only the VELMORA mods/zenthor folder is supported");
  EXPECT_EQ(build_file_list(server(), "mods/zenthor", {"mp_alpha"}, {"bad name"}, cache_)
                .error()
                .to_string(),
            "invalid client file name bad name");
  EXPECT_EQ(
      build_file_list(server(), "mods/zenthor", {"mp_missing"}, {}, cache_).error().to_string(),
      "map folder " + (server() / "usermaps" / "mp_missing").string() + " does not exist");
}

// A capital .IWD extension still counts as an asset. mp_alpha is passed only as an extra map and
// mp_beta as the rotation.
TEST_F(ServerRefreshTest, BuildFileListSortsByPathAndMarksExtraMaps) {
  add_file("usermaps/mp_beta/mp_beta.ff", "beta");
  add_file("mods/zenthor/A_upper.IWD", "capital");

  const auto files = build_file_list(server(), "mods/zenthor", {"mp_beta"}, {"mp_alpha"}, cache_);

  ASSERT_TRUE(files.has_value()) << files.error().to_string();
  std::vector<std::string> paths;
  for (const FileEntry& entry : *files) paths.push_back(entry.path);
  // Byte order puts capitals before small letters, so A_upper.IWD comes first.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "mods/zenthor/A_upper.IWD", "mods/zenthor/mod.ff", "mods/zenthor/z_mod.iwd",
                       "usermaps/mp_alpha/mp_alpha.ff", "usermaps/mp_alpha/mp_alpha_load.ff",
                       "usermaps/mp_beta/mp_beta.ff"}));
  // Index 3 is mp_alpha's fastfile, optional as an extra map's file; index 5 is mp_beta's, not
  // optional because it is in the rotation. The read file's digest goes into the cache.
  EXPECT_EQ((*files)[3], real_entry("usermaps/mp_alpha/mp_alpha.ff", true));
  EXPECT_EQ((*files)[5], real_entry("usermaps/mp_beta/mp_beta.ff", false));
  EXPECT_TRUE(cache_.entries().contains("mirror:usermaps/mp_beta/mp_beta.ff"));
}

TEST(ParseBuiltAt, ReadsTheYearFirstShape) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // The accepted shape has 20 characters with trailing Z, and text after the seconds is tolerated.
  // Second 60 rolls into the next minute, as day 31 of a shorter month rolls into the next.
  // Out-of-range month 0 or 13, day 0 or 32, hour 24, minute 60 and second 61 are refused, as are
  // non-digit years and times before 1970.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-01-31T12:00:00Z", 1769860800},
      {"2000-02-29T23:59:60Z", 951868800},
      {" \t2026-01-31T12:00:00Z\n", 1769860800},
      {"\xE3\x80\x80"
       "2026-01-31T12:00:00+02:00",
       1769860800},  // offset ignored, U+3000 trimmed
      {"2026-01-31T12:00:00.123Z", 1769860800},
      {"2026-02-31T00:00:00Z", 1772496000},   // day 31 of February runs on into March
      {"2026-01-31T12:00:00", std::nullopt},  // 19 characters
      {"2026-01-31T12:00Z", std::nullopt},
      {"2026-01-31 12:00:00Z", std::nullopt},
      {"2026/01/31T12:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-00-01T00:00:00Z", std::nullopt},
      {"2026-01-00T00:00:00Z", std::nullopt},
      {"2026-01-32T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:60:00Z", std::nullopt},
      {"2026-01-01T00:00:61Z", std::nullopt},
      {"2O26-01-01T00:00:00Z", std::nullopt},
      {"+026-01-01T00:00:00Z", std::nullopt},
      {"1969-12-31T23:59:59Z", std::nullopt},
      {"0000-01-01T00:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_built_at(c.text), c.seconds) << c.text;
  }
}

TEST(BuiltAtNow, IsTwentyCharactersOfCurrentUtcTime) {
  // Floored because the text has no fraction: a stamp made a moment later still reads at or after
  // this whole second.
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::string text = built_at_now();
  const auto after = std::chrono::system_clock::now();

  // 4 year digits, two-digit month, day, hour, minute and second, the five separators "-", "-",
  // "T", ":", ":" and the closing Z: 4+2*5+5+1 = 20.
  ASSERT_EQ(text.size(), 20u);
  EXPECT_EQ(text.back(), 'Z');
  const auto seconds = parse_built_at(text);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_GE(*seconds, before.time_since_epoch().count());
  EXPECT_LE(*seconds, std::chrono::floor<std::chrono::seconds>(after).time_since_epoch().count());
}

TEST(LocalFileListPath, NamesOnlyAnExistingLocalFile) {
  TempDir dir;
  write_file(dir.path() / "manifest.json", "{}");
  fs::create_directories(dir.path() / "folder");
  if (!test::kOnWindows) {  // a file link reads as the plain file it is under Wine
    fs::create_symlink(dir.path() / "manifest.json", dir.path() / "link.json");
  } else {
    // A plain file takes the link's place on Windows, so the same expectation holds there.
    write_file(dir.path() / "link.json", "{}");
  }
  const std::string file = (dir.path() / "manifest.json").string();

  const auto path_of = [](const std::string& url) {
    return local_file_list_path(list_source(url));
  };
  EXPECT_EQ(path_of(file), fs::path(file));
  EXPECT_EQ(path_of("file://" + file), fs::path(file));
  EXPECT_EQ(path_of((dir.path() / "link.json").string()), dir.path() / "link.json");
  EXPECT_EQ(path_of((dir.path() / "folder").string()), std::nullopt);
  EXPECT_EQ(path_of((dir.path() / "missing.json").string()), std::nullopt);
  EXPECT_EQ(path_of("http://127.0.0.1:28980/manifest.json"), std::nullopt);
  EXPECT_EQ(path_of(""), std::nullopt);
}

}  // namespace
}  // namespace zenthor
