// The `zenthor` command line tried from outside: a host builds and serves a file list, a player
// syncs and checks a game folder, and every failure ends with its exit status and message.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/manifest/list_signature.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/writer_lock.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/stand_in_game.hpp"
#ifdef _WIN32
#include "tests/support/wine_side.hpp"
#endif
#include "tests/tools/owner_only_file.hpp"
#include "tests/tools/zenthor_cli_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ZenthorCli, BuildServeSyncThenCheckFindsEverythingUpToDate) {
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  const std::string url = base + "/manifest.json";

  // With --extra-maps the optional map is fetched as well, so all four files of the list arrive:
  // three required ones and mp_beta, which the check below counts apart as optional.
  const CliResult synced = run(with({"sync", "--extra-maps"}, game_args(url)));
  ASSERT_EQ(synced.exit_code, 0) << synced.err;
  EXPECT_NE(synced.out.find("4 files updated"), std::string::npos) << synced.out;
  // Each synced file must be byte for byte the same as the host's copy under the same relative
  // path.
  for (const char* path : {"mods/zenthor/z_mod.iwd", "mods/zenthor/mod.ff",
                           "usermaps/mp_alpha/mp_alpha.ff", "usermaps/mp_beta/mp_beta.ff"}) {
    EXPECT_EQ(read_file_text(game() / path), read_file_text(server() / path)) << path;
  }

  // --json makes check print one JSON object on stdout, so the whole output must parse, with no
  // other text mixed in.
  const CliResult checked = run(with({"check", "--json"}, game_args(url)));
  ASSERT_EQ(checked.exit_code, 0) << checked.err;
  const auto report = nlohmann::json::parse(checked.out);
  // Both folders are the game folder here, since the run is given no separate folder for mods.
  EXPECT_EQ(report["game_dir"], game().string());
  EXPECT_EQ(report["mod_base_dir"], game().string());
  EXPECT_EQ(report["manifest_url"], url);
  EXPECT_TRUE(report["offline_note"].is_null());
  // The list came from a web address, so there is no server folder to rebuild it from and nothing
  // is refreshed; compare the local-path case further down.
  EXPECT_EQ(report["refreshed"], false);
  EXPECT_EQ(report["manifest"],
            nlohmann::json({{"name", "Test server"}, {"server", "127.0.0.1:28960"}, {"files", 4}}));
  EXPECT_EQ(report["to_download"], nlohmann::json::array());
  EXPECT_EQ(report["optional_to_download"], nlohmann::json::array());
  // Three required plus one optional make the four files of the list; the optional map is counted
  // apart from the required ones.
  EXPECT_EQ(report["up_to_date"], 3);
  EXPECT_EQ(report["optional_up_to_date"], 1);
  EXPECT_EQ(report["strays"], nlohmann::json::array());
  EXPECT_TRUE(report["cod4x"].is_null());

  // Without --extra-maps the optional map is left out of the count, so the same synced folder
  // reports 3 files, not 4.
  const CliResult again = run(with({"sync"}, game_args(url)));
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.out.find("All 3 files are up to date"), std::string::npos) << again.out;

  // The options were for those runs only: nothing of them was saved.
  EXPECT_EQ(read_file_text(profile_.data_dir() / "settings.json").find(url), std::string::npos);
}

TEST_F(ZenthorCli, CheckReportsWhatIsMissingAndTheStrays) {
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  // A file under the mod folder that the list does not name: check must report it as a stray by
  // its full path, and must not delete it.
  write_file(game() / "mods/zenthor/old_extra.iwd", "not on the server");
  // A file at the game root named like the CoD4x client is not a stray; it is reported on its own
  // under "cod4x".
  write_file(game() / "CoD4X_021.DLL", "the CoD4x client");

  const CliResult checked = run(with({"check", "--json"}, game_args(base + "/manifest.json")));

  ASSERT_EQ(checked.exit_code, 0) << checked.err;
  const auto report = nlohmann::json::parse(checked.out);
  // The comparison is between JSON arrays, so order matters: these three required files must come
  // in exactly this order, which here is largest first (300000, 40000, 2000 bytes).
  EXPECT_EQ(report["to_download"], nlohmann::json::parse(R"([
      {"path": "mods/zenthor/z_mod.iwd", "size": 300000},
      {"path": "usermaps/mp_alpha/mp_alpha.ff", "size": 40000},
      {"path": "mods/zenthor/mod.ff", "size": 2000}])"));
  // mp_beta is the list's optional map, so it is reported apart even though it is missing too.
  EXPECT_EQ(report["optional_to_download"],
            nlohmann::json::parse(R"([{"path": "usermaps/mp_beta/mp_beta.ff", "size": 20000}])"));
  EXPECT_EQ(report["strays"],
            nlohmann::json::array({(game() / "mods" / "zenthor" / "old_extra.iwd").string()}));
  EXPECT_EQ(report["cod4x"], "CoD4X_021.DLL");
}

TEST_F(ZenthorCli, ChangedServerFileFailsUntilTheListIsRebuilt) {
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  const std::string url = base + "/manifest.json";
  // A first full sync makes every other file up to date, so the failing run below tries exactly
  // one file: hence "1 of 1".
  ASSERT_EQ(run(with({"sync"}, game_args(url))).exit_code, 0);

  // The host replaces a file without rebuilding the list; a player who lacks it cannot sync.
  write_file(server() / "mods/zenthor/mod.ff", pattern(2'000, 'z'));
  // Removing the player's copy forces the next sync to download the changed bytes, which no longer
  // match the hash in the old list.
  fs::remove(game() / "mods/zenthor/mod.ff");
  const CliResult failed = run(with({"sync"}, game_args(url)));

  EXPECT_EQ(failed.exit_code, 1);
  // The message names the file, the mirror it came from and why, so a player can pass it to the
  // host.
  EXPECT_TRUE(failed.err.starts_with("1 of 1 files failed. First: mods/zenthor/mod.ff (mirror " +
                                     base + ": mods/zenthor/mod.ff does not match the file list"))
      << failed.err;
  EXPECT_NE(failed.err.find("the host needs to rebuild the file list)"), std::string::npos);
  // The bytes that failed the check never reach the final path: the player is left without the
  // file rather than with a wrong one.
  EXPECT_FALSE(fs::exists(game() / "mods/zenthor/mod.ff"));

  // Rebuilding records the new bytes' hash, after which the same sync succeeds and installs the
  // new content.
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  const CliResult fixed = run(with({"sync"}, game_args(url)));
  EXPECT_EQ(fixed.exit_code, 0) << fixed.err;
  EXPECT_EQ(read_file_text(game() / "mods/zenthor/mod.ff"), pattern(2'000, 'z'));
}

// A host whose file list names the server folder itself: a new map folder there refreshes the
// list at the next check, and the refreshed list is written back to the local file.
TEST_F(ZenthorCli, CheckRefreshesALocalListFromItsServerFolder) {
  // The manifest "URL" in this test is a path on disk, the list in the server folder itself.
  const fs::path list = server() / "manifest.json";
  // The server folder's own path is given as the mirror, so the list names the folder it was built
  // from, which is what lets check rebuild it.
  ASSERT_EQ(build_manifest(server().string()).exit_code, 0);
  // A fifth file in a new map folder, unknown to the list just built.
  write_file(server() / "usermaps/mp_new/mp_new.ff", pattern(5'000, 'n'));

  const CliResult first = run(with({"check", "--json"}, game_args(list.string())));

  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto report = nlohmann::json::parse(first.out);
  EXPECT_EQ(report["refreshed"], true);
  // Five files after the refresh: the four built ones plus mp_new.
  EXPECT_EQ(report["manifest"]["files"], 5);
  // The refreshed list is written back to disk, not only used for this one run.
  EXPECT_NE(read_file_text(list).find("usermaps/mp_new/mp_new.ff"), std::string::npos);

  const CliResult synced = run(with({"sync", "--extra-maps"}, game_args(list.string())));
  ASSERT_EQ(synced.exit_code, 0) << synced.err;
  // mp_new is counted in the five updated files only with --extra-maps here, the same as mp_beta
  // in the first test.
  EXPECT_NE(synced.out.find("5 files updated"), std::string::npos) << synced.out;

  const CliResult second = run(with({"check", "--json"}, game_args(list.string())));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // Nothing changed since the first check wrote the list back, so the second check has nothing to
  // refresh.
  EXPECT_EQ(nlohmann::json::parse(second.out)["refreshed"], false);
}

// A download cut short left its first bytes behind: the next sync asks only for the rest, and
// still checks the whole file. Bytes that do not belong to it cost one more download, not a
// broken file.
TEST_F(ZenthorCli, SyncResumesAPartialFileAndStillVerifiesIt) {
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  const std::string url = base + "/manifest.json";
  const fs::path file = game() / "mods/zenthor/z_mod.iwd";
  const fs::path part = game() / "mods/zenthor/z_mod.iwd.part";
  // The host's copy of z_mod.iwd, 300000 bytes by the report earlier in this file; each case below
  // leaves its first 100000 bytes' worth in the .part file.
  const std::string whole = read_file_text(server() / "mods/zenthor/z_mod.iwd");

  struct Case {
    const char* name;
    std::string left_behind;
  };
  // Both cases leave exactly 100000 bytes, so each resume asks from byte 100000 on; only the
  // content differs, which is what decides whether a full download follows.
  for (const Case& c : {Case{"the file's own first bytes", whole.substr(0, 100'000)},
                        Case{"bytes of another file", std::string(100'000, 'x')}}) {
    SCOPED_TRACE(c.name);
    // The finished file is removed so that sync must fetch it and can pick up from the .part file
    // left beside it.
    fs::remove(file);
    write_file(part, c.left_behind);
    // One connection, so that the file is resumed whole rather than split into ranges.
    const CliResult synced = run(with({"sync", "--workers", "1"}, game_args(url)));
    ASSERT_EQ(synced.exit_code, 0) << synced.err;
    EXPECT_EQ(read_file_text(file), whole);
    // On success the .part file is gone in both cases: it is either turned into the file or
    // discarded.
    EXPECT_FALSE(fs::exists(part));
  }

  // serve logs each request with its range: both runs resumed, and only the second, whose bytes
  // did not verify, fetched the file again from its start.
  const std::string requests = server_process->out();
  // Counts every occurrence of a request line in the server's log; searching again from one past
  // each hit counts matches even when they are next to each other.
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (auto at = requests.find(line); at != std::string::npos; at = requests.find(line, at + 1)) {
      ++n;
    }
    return n;
  };
  // One ranged request per case, 2 in all, each answered 206 from byte 100000: the foreign bytes
  // were resumed too before their hash failed.
  EXPECT_EQ(count("GET /mods/zenthor/z_mod.iwd bytes=100000- -> 206"), 2u) << requests;
  // Only the foreign-bytes case needed the whole file again; had the first case also fetched it,
  // this count would be 2.
  EXPECT_EQ(count("GET /mods/zenthor/z_mod.iwd -> 200"), 1u) << requests;
}

TEST_F(ZenthorCli, SyncPlayStartsTheGameAndLeavesItRunning) {
  install_stand_in_game(game(), StandInBehaviour{.wait_for_release = true});
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);

  // --play syncs first and then starts the game with the list's server address.
  const CliResult played = run(with({"sync", "--play"}, game_args(base + "/manifest.json")));

  ASSERT_EQ(played.exit_code, 0) << played.err;
  EXPECT_NE(played.out.find("Game started, connecting to 127.0.0.1:28960"), std::string::npos);
  const auto record = wait_for_stand_in_record(game());
  release_stand_in_game(game());
  ASSERT_TRUE(record.has_value());
  // The game is started on the mod folder and told to connect to the server named in the list, in
  // this argument order.
  EXPECT_EQ(record->args, (std::vector<std::string>{"+set", "fs_game", "mods/zenthor", "+connect",
                                                    "127.0.0.1:28960"}));
  // Both paths are made canonical because the recorded folder may be spelled differently (links,
  // relative parts) while naming the same folder.
  EXPECT_EQ(fs::canonical(record->working_dir), fs::canonical(game()));
}

TEST_F(ZenthorCli, FailuresEndWithStatusOneAndTheWholeMessage) {
  // Port 1 is used as an address where no server is expected to answer, so loading the list fails
  // at the request.
  const std::string unreachable = "http://127.0.0.1:1/manifest.json";
  const CliResult no_host = run(with({"check"}, game_args(unreachable)));
  EXPECT_EQ(no_host.exit_code, 1);
  EXPECT_TRUE(no_host.err.starts_with("Could not load the file list from " + unreachable +
                                      ": GET " + unreachable + ": "))
      << no_host.err;
  // A failed check prints nothing to stdout, only the error on stderr.
  EXPECT_EQ(no_host.out, "");

  // The server folder has neither iw3mp.exe nor main/; the URL is unreachable too, yet the whole
  // error is about the folder, so the folder is checked before any list is loaded.
  const CliResult not_game =
      run({"sync", "--game-dir", server().string(), "--manifest-url", unreachable});
  EXPECT_EQ(not_game.exit_code, 1);
  EXPECT_EQ(not_game.err,
            server().string() + " is not a Call of Duty 4 folder (no iw3mp.exe and main/)\n");

  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  fs::create_directories(profile_.root() / "elsewhere");
  // The game's mods folder becomes a link to a folder outside the game, and check must refuse to
  // write through it.
  make_folder_link(profile_.root() / "elsewhere", game() / "mods");
  const CliResult linked = run(with({"check"}, game_args(base + "/manifest.json")));
  EXPECT_EQ(linked.exit_code, 1);
  EXPECT_EQ(linked.err, "Could not check your files: download destination contains a link: " +
                            (game() / "mods").string() + "\n");

  // Another writer (the window's download, say) holds the game folder: every file fails with why.
  remove_folder_link(game() / "mods");
  // The lock stays held by this test process for as long as held lives, which covers the sync
  // below.
  auto held = lock_for_writing(game());
  ASSERT_TRUE(held.has_value()) << held.error().to_string();
  const CliResult locked = run(with({"sync"}, game_args(base + "/manifest.json")));
  EXPECT_EQ(locked.exit_code, 1);
  EXPECT_NE(locked.err.find("another launcher is updating " + game().string()), std::string::npos)
      << locked.err;
  // No file was written while another writer held the folder.
  EXPECT_FALSE(fs::exists(game() / "mods" / "zenthor" / "z_mod.iwd"));
}

// Hosts that libcurl would decode to this machine (the last is a full-width "localhost", which
// an IDN library maps to the ASCII name): refused as a public list's own address before anything
// is requested, as a mirror in a list, and by build-manifest.
TEST_F(ZenthorCli, HostsHiddenBehindEscapesAreRefused) {
  std::string base;
  auto server_process = serve(base);
  ASSERT_EQ(build_manifest(base).exit_code, 0);
  // Takes the port from base, the text after its last colon; the escaped hosts below use it so
  // that only the host name differs from the live server.
  const std::string port = base.substr(base.rfind(':') + 1);
  const fs::path list = server() / "manifest.json";
  const std::string built = read_file_text(list);
  // Each host is percent-escaped; the checks must happen on the decoded name, not on the escaped
  // text.
  for (const std::string host :
       {"127.0.0.%31", "%6c%6f%63%61%6c%68%6f%73%74",
        "%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%81%EF%BD%8C%EF%BD%88%EF%BD%8F%EF%BD%93%EF%BD%94"}) {
    SCOPED_TRACE(host);
    const std::string address = "https://" + host + ":" + port + "/manifest.json";
    // The list's own address is refused outright, with the exact message checked below and no
    // request made.
    const CliResult own = run(with({"check"}, game_args(address)));
    EXPECT_EQ(own.exit_code, 1);
    EXPECT_EQ(own.err,
              "Could not load the file list from " + address + ": invalid download URL host\n");

    std::string with_mirror = built;
    // Puts the escaped host where the first occurrence of base stood in the built list, which is
    // its mirror, so that a list served from the real address names that host as its mirror.
    with_mirror.replace(with_mirror.find(base), base.size(), "https://" + host + "/zenthor");
    write_file(list, with_mirror);
    // The list itself loads from the live server, and it is the mirror inside it that must be
    // refused.
    const CliResult mirror = run(with({"check"}, game_args(base + "/manifest.json")));
    EXPECT_EQ(mirror.exit_code, 1);
    EXPECT_EQ(mirror.err, "Could not load the file list from " + base +
                              "/manifest.json: invalid download URL host\n");

    // build-manifest with the same host as its mirror must fail before writing anything.
    const CliResult rebuilt = build_manifest("https://" + host + "/zenthor");
    EXPECT_EQ(rebuilt.exit_code, 1);
    EXPECT_NE(rebuilt.err.find("invalid download URL host"), std::string::npos) << rebuilt.err;
    // with_mirror is what was on disk before this call, so an unchanged file proves the failed
    // build wrote nothing.
    EXPECT_EQ(read_file_text(list), with_mirror) << "nothing written";
    // Puts the built list back so that each host is tried against the same starting list.
    write_file(list, built);
  }
}

TEST_F(ZenthorCli, BuildManifestRefusesBadFilesAndWritesNothing) {
  const fs::path list = server() / "manifest.json";
  // A valid list is built first; each refused build below must leave these bytes as they are.
  ASSERT_EQ(build_manifest("http://127.0.0.1:28980").exit_code, 0);
  const std::string previous = read_file_text(list);
  struct Case {
    const char* name;
    std::string file;
    std::string mirror;
    std::string message;
  };
  // Each row either adds a bad file to the server folder or gives a bad mirror; the last row adds
  // no file and fails on the plain-HTTP public mirror alone.
  std::vector<Case> cases = {
      {"reserved name", "mods/zenthor/con.iwd", "http://127.0.0.1:28980",
       "reserved Windows client file name con.iwd"},
      {"bad characters", "mods/zenthor/my map.iwd", "http://127.0.0.1:28980",
       "invalid client file name my map.iwd"},
      {"capital map folder", "usermaps/Mp_Big/Mp_Big.ff", "http://127.0.0.1:28980",
       "invalid map folder Mp_Big"},
      {"public plain web mirror", "", "http://files.example.net/zenthor",
       "public file downloads require HTTPS"},
  };
#ifdef _WIN32
  // Windows itself cannot make a file called con.iwd: that row is for Linux hosts.
  cases.erase(cases.begin());
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty file name means the row tests only its mirror.
    if (!c.file.empty()) write_file(server() / c.file, "bad");

    const CliResult result = build_manifest(c.mirror);

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("Could not build the file list: ")) << result.err;
    // Only the end of the message is fixed, since the part between the prefix and the reason may
    // name the file or option in its own way.
    EXPECT_TRUE(result.err.ends_with(c.message + "\n")) << result.err;
    EXPECT_EQ(read_file_text(list), previous);
    // A bad map folder is removed whole and any other bad file on its own, so the next row starts
    // from the valid server folder again.
    if (c.file.starts_with("usermaps/")) {
      fs::remove_all((server() / c.file).parent_path());
    } else if (!c.file.empty()) {
      fs::remove(server() / c.file);
    }
  }

  // A public list on HTTPS is fine.
  const CliResult ok = build_manifest("https://files.example.net/zenthor");
  // The same public mirror given as HTTPS builds, and its address is written into the list as
  // given.
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_NE(read_file_text(list).find("\"https://files.example.net/zenthor\""), std::string::npos);
}

TEST_F(ZenthorCli, RebuildingAnUnchangedFolderLeavesTheListAlone) {
  const fs::path list = server() / "manifest.json";
  ASSERT_EQ(build_manifest("http://127.0.0.1:28980").exit_code, 0);
  const std::string first = read_file_text(list);

  // Rebuilding with the same mirror and no change in the folder must not rewrite the list.
  const CliResult again = build_manifest("http://127.0.0.1:28980");
  EXPECT_EQ(again.exit_code, 0) << again.err;
  // The message gives the list's path and the file count, 4 here, and the rest of the line is left
  // unchecked.
  EXPECT_TRUE(again.out.starts_with(list.string() + " is up to date (4 files, ")) << again.out;
  EXPECT_EQ(read_file_text(list), first) << "not even its time changes";

  // Anything else that differs gives a new list: a new map folder, another option.
  write_file(server() / "usermaps/mp_gamma/mp_gamma.ff", pattern(1'000, 'e'));
  const CliResult grown = build_manifest("http://127.0.0.1:28980");
  // One new map folder takes the count from 4 to 5 and the list is written again.
  EXPECT_TRUE(grown.out.starts_with("Wrote " + list.string() + " (5 files, ")) << grown.out;
  EXPECT_NE(read_file_text(list).find("mp_gamma"), std::string::npos);
  const CliResult moved = build_manifest("http://127.0.0.2:28980");
  EXPECT_TRUE(moved.out.starts_with("Wrote ")) << moved.out;
  EXPECT_NE(read_file_text(list).find("127.0.0.2"), std::string::npos);
}

TEST_F(ZenthorCli, UsageErrorsEndWithStatusTwo) {
  // In turn: no command, an unknown command, an unknown option, an option missing its value, a
  // worker count that is not a number, build-manifest without --name and without a folder, a
  // --link with no '=', serve without a folder, and a port one past 65535.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"launch"},
      {"check", "--no-such-option"},
      {"check", "--game-dir"},
      {"sync", "--workers", "many"},
      {"build-manifest", server().string(), "--server", "127.0.0.1:28960", "--mirror",
       "http://127.0.0.1:28980"},
      {"build-manifest", "--name", "x", "--server", "127.0.0.1:28960", "--mirror",
       "http://127.0.0.1:28980"},
      {"build-manifest", server().string(), "--name", "x", "--server", "127.0.0.1:28960",
       "--mirror", "http://127.0.0.1:28980", "--link", "no-equals-sign"},
      {"serve"},
      {"serve", server().string(), "--port", "65536"},
  };
  for (const auto& args : cases) {
    const CliResult result = run(args);
    std::string shown;
    for (const auto& arg : args) shown += arg + " ";
    // The joined arguments are printed on failure so the failing row can be told apart.
    EXPECT_EQ(result.exit_code, 2) << shown << "\n" << result.err;
    EXPECT_FALSE(result.err.empty()) << shown;
  }
  // None of the build-manifest rows wrote a list, even those given a folder and a mirror.
  EXPECT_FALSE(fs::exists(server() / "manifest.json"));
}

TEST_F(ZenthorCli, EveryCommandHasHelp) {
  // Help goes to stdout and ends with status 0, for the program as a whole and for each of its
  // commands.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"check", "--help"},
                                             {"sync", "--help"},
                                             {"build-manifest", "--help"},
                                             {"serve", "--help"},
                                             {"mirrors", "--help"},
                                             {"keygen", "--help"}}) {
    const CliResult result = run(args);
    EXPECT_EQ(result.exit_code, 0) << args[0];
    EXPECT_NE(result.out.find("Usage:"), std::string::npos) << args[0];
  }
}

TEST_F(ZenthorCli, ServeAnswersRangesAsHttpSays) {
  // A 1000-byte file and an empty one, to test ranges at and past the end of a file.
  write_file(server() / "mods/zenthor/small.iwd", pattern(1'000, 's'));
  write_file(server() / "mods/zenthor/empty.iwd", "");
  std::string base;
  auto server_process = serve(base);
  httplib::Client client(base);

  struct Case {
    std::string file;
    std::string range;
    int status;
    std::string content_range;  // empty: none expected
    std::string body;
  };
  // One range repeated 701 times (the first plus 700 more from the loop): the case below expects
  // the whole file with 200, not a multi-part answer.
  std::string overlapping = "bytes=0-3999";
  for (int i = 1; i < 701; ++i) overlapping += ",0-3999";
  const std::string small = pattern(1'000, 's');
  // 10-19 gives exactly 10 bytes; 990-5000 is cut to the last byte, 990-999; a suffix of zero
  // bytes and a start at the size, 1000, are both unsatisfiable (416 with the size); an empty file
  // cannot satisfy 0- at all.
  const std::vector<Case> cases = {
      {"small.iwd", "bytes=10-19", 206, "bytes 10-19/1000", small.substr(10, 10)},
      {"small.iwd", "bytes=990-5000", 206, "bytes 990-999/1000", small.substr(990)},
      {"small.iwd", "bytes=-0", 416, "bytes */1000", ""},
      {"small.iwd", "bytes=1000-", 416, "bytes */1000", ""},
      {"empty.iwd", "bytes=0-,0-", 416, "bytes */0", ""},
      {"small.iwd", overlapping, 200, "", small},
  };
  for (const Case& c : cases) {
    // The range is cut to 30 characters because the overlapping one is thousands of characters
    // long.
    SCOPED_TRACE(c.file + " " + c.range.substr(0, 30));
    const auto response = client.Get("/mods/zenthor/" + c.file, {{"Range", c.range}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->get_header_value("Content-Range"), c.content_range);
    // A 416 answer's body is not checked, only its status and Content-Range.
    if (c.status != 416) {
      EXPECT_EQ(response->body, c.body);
    }
  }
}

// A page that points a name of its own at 127.0.0.1 (DNS rebinding) sends that name as the
// Host: it gets nothing. A drive in the path (on Windows it would replace the folder) is refused.
TEST_F(ZenthorCli, ServeAnswersOnlyItsOwnNameAndStaysInItsFolder) {
  // A file just outside the server folder; no request below may return its content.
  write_file(profile_.root() / "secret.iwd", "outside");
  std::string base;
  auto server_process = serve(base);
  const std::string port = base.substr(base.rfind(':') + 1);
  httplib::Client client(base);

  struct Case {
    std::string host;
    int status;
  };
  // The server's own names pass with the right port or with none; any other name, or the right
  // address with another port, gets 421.
  for (const Case& c : {Case{"127.0.0.1:" + port, 200}, Case{"localhost:" + port, 200},
                        Case{"localhost", 200}, Case{"rebind.example.net:" + port, 421},
                        Case{"rebind.example.net", 421}, Case{"127.0.0.1:1", 421}}) {
    for (const std::string path : {"/manifest.json", "/mods/zenthor/mod.ff"}) {
      // Written again before each request so that /manifest.json exists; with "{}" as its body a
      // 200 can only come from the server folder.
      write_file(server() / "manifest.json", "{}");
      const auto response = client.Get(path, {{"Host", c.host}});
      ASSERT_TRUE(response) << c.host << path;
      EXPECT_EQ(response->status, c.status) << c.host << path;
      if (c.status == 421) {
        EXPECT_EQ(response->body, "this server answers only to localhost and 127.0.0.1\n");
      }
    }
  }

  const std::string outside = (profile_.root() / "secret.iwd").string();
  // Turns the absolute path of the outside file into a request path; a path that does not start
  // with '/' (as on Windows, where it starts with a drive) gets one added.
  const std::string outside_path = outside.starts_with("/") ? outside : "/" + outside;
  // A drive with a slash, a drive without one, a name followed by a stream suffix, and the
  // absolute path of a file outside the folder: none of them may be served.
  for (const std::string& path :
       {std::string("/C:/windows/win.ini"), std::string("/C:windows/win.ini"),
        std::string("/mods/zenthor/mod.ff:stream"), outside_path}) {
    const auto response = client.Get(path);
    ASSERT_TRUE(response) << path;
    EXPECT_NE(response->status, 200) << path;
    EXPECT_EQ(response->body.find("outside"), std::string::npos) << path;
    // "[fonts]" is a section found in the Windows file named here, so it must not appear in any
    // body.
    EXPECT_EQ(response->body.find("[fonts]"), std::string::npos) << path;
  }
  // These two are refused outright with 403; the others only need to be anything but 200 and to
  // leak nothing.
  EXPECT_EQ(client.Get("/C:/windows/win.ini")->status, 403);
  EXPECT_EQ(client.Get("/mods/zenthor/mod.ff:stream")->status, 403);
}

nlohmann::json read_list(const fs::path& list) {
  return nlohmann::json::parse(read_file_text(list));
}

std::string sha256_of(const fs::path& file) {
  // file_sha256 returns either the digest or an error.
  auto digest = file_sha256(file);
  EXPECT_TRUE(digest) << digest.error().to_string();
  // On an error the test is marked failed and an empty string is returned, so the comparison it
  // feeds fails as well without stopping the test.
  return digest ? *digest : "";
}

// Every block a list can hold, set once: a rebuild with no option but the folder carries each
// over and, with nothing changed, writes nothing at all (the signature still verifies). A block
// the host added by hand is kept the same way; a map whose folder went is dropped.
TEST_F(ZenthorCli, RebuildCarriesEveryBlockOverAndChangesNothing) {
  const fs::path list = server() / "manifest.json";
  const fs::path key = profile_.root() / "keys" / "host.key";
  const CliResult made = run({"keygen", "--out", key.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The test takes the public key from the first line keygen prints on stdout.
  const std::string public_key = made.out.substr(0, made.out.find('\n'));
  const fs::path launcher = profile_.root() / "dist" / "ZenthorLauncher.exe";
  const fs::path installer = profile_.root() / "dist" / "cod4x_setup.exe";
  // "MZ" and 5000 bytes make 5002 bytes, the size the launcher block must record; the installer
  // below likewise comes to 7002.
  write_file(launcher, "MZ" + pattern(5'000, 'l'));
  write_file(installer, "MZ" + pattern(7'000, 'x'));

  const CliResult first = run({"build-manifest",
                               server().string(),
                               "--name",
                               "Test server",
                               "--server",
                               "127.0.0.1:28960",
                               "--mirror",
                               "http://127.0.0.1:28980",
                               "--fallback-mirror",
                               "http://127.0.0.2:28980/backup",
                               "--maps",
                               "mp_alpha,mp_beta",
                               "--motd",
                               "Welcome!",
                               "--link",
                               "Discord=https://discord.example.net/z",
                               "--launcher-file",
                               launcher.string(),
                               "--launcher-version",
                               "0.4.0",
                               "--launcher-url",
                               "http://127.0.0.1:28980/ZenthorLauncher.exe",
                               "--cod4x-file",
                               installer.string(),
                               "--cod4x-version",
                               "21.1",
                               "--cod4x-url",
                               "http://127.0.0.1:28980/cod4x_setup.exe",
                               "--sign-key",
                               key.string()});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const nlohmann::json built = read_list(list);
  EXPECT_EQ(built["launcher"],
            nlohmann::json({{"version", "0.4.0"},
                            {"url", "http://127.0.0.1:28980/ZenthorLauncher.exe"},
                            {"size", 5'002},
                            {"sha256", sha256_of(launcher)}}));
  EXPECT_EQ(built["cod4x"], nlohmann::json({{"version", "21.1"},
                                            {"url", "http://127.0.0.1:28980/cod4x_setup.exe"},
                                            {"size", 7'002},
                                            {"sha256", sha256_of(installer)}}));
  EXPECT_EQ(built["fallback_mirrors"], nlohmann::json({"http://127.0.0.2:28980/backup"}));
  EXPECT_EQ(built["maps"], nlohmann::json({"mp_alpha", "mp_beta"}));
  EXPECT_NE(first.out.find("Launcher 0.4.0: http://127.0.0.1:28980/ZenthorLauncher.exe"),
            std::string::npos)
      << first.out;
  const std::string bytes = read_file_text(list);
  const std::string signature = read_file_text(server() / "manifest.json.sig");

  // Only the folder and the key are given: every block set above must be carried over from the
  // existing list.
  const CliResult again = run({"build-manifest", server().string(), "--sign-key", key.string()});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(again.out.starts_with(list.string() + " is up to date (4 files, ")) << again.out;
  // The list and its signature are byte for byte the same, and the old signature still verifies
  // against the public key.
  EXPECT_EQ(read_file_text(list), bytes);
  EXPECT_EQ(read_file_text(server() / "manifest.json.sig"), signature);
  auto verified = verify_list(public_key, bytes, signature);
  ASSERT_TRUE(verified) << verified.error().to_string();
  EXPECT_TRUE(*verified);

  // A block added by hand (here the installer's, under a new URL) is the host's: kept.
  nlohmann::json edited = built;
  // Changes only the installer's URL, as a host editing the list by hand would.
  edited["cod4x"]["url"] = "http://127.0.0.1:28980/cod4x_21.2.exe";
  write_file(list, edited.dump(2));
  // Rebuilt without the key: the hand-edited URL must survive a rebuild that names nothing but the
  // folder.
  const CliResult kept = run({"build-manifest", server().string()});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_EQ(read_list(list)["cod4x"]["url"], "http://127.0.0.1:28980/cod4x_21.2.exe");

  // The rotation's mp_alpha went from the server: dropped with its files, all else kept.
  fs::remove_all(server() / "usermaps" / "mp_alpha");
  const CliResult shrunk = run({"build-manifest", server().string()});
  ASSERT_EQ(shrunk.exit_code, 0) << shrunk.err;
  // The dropped map is reported first, before the line saying the list was written.
  EXPECT_TRUE(shrunk.out.starts_with("Dropped map mp_alpha")) << shrunk.out;
  // Removing mp_alpha's one file takes the count from 4 to 3.
  EXPECT_NE(shrunk.out.find("Wrote " + list.string() + " (3 files, "), std::string::npos)
      << shrunk.out;
  EXPECT_NE(shrunk.out.find("Dropped map mp_alpha from the rotation: its folder is gone"),
            std::string::npos)
      << shrunk.out;
  // The expected list is the hand-edited one with mp_alpha gone from the rotation and from the
  // files; every other block must be as it was.
  nlohmann::json expected = edited;
  expected["maps"] = nlohmann::json({"mp_beta"});
  nlohmann::json after = read_list(list);
  nlohmann::json files = nlohmann::json::array();
  for (const auto& file : built["files"]) {
    if (!file["path"].get<std::string>().starts_with("usermaps/mp_alpha/")) files.push_back(file);
  }
  expected["files"] = files;
  // built_at is left out of the comparison on both sides, since the rewrite gives the list a new
  // build time.
  after.erase("built_at");
  expected.erase("built_at");
  EXPECT_EQ(after, expected);
}

TEST_F(ZenthorCli, LauncherAndCod4xOptionsFollowTheDownloadRules) {
  const fs::path list = server() / "manifest.json";
  const fs::path program = profile_.root() / "dist" / "setup.exe";
  write_file(program, "MZ setup");
  // Every row below shares this start and adds its own mirror and options after --mirror.
  const std::vector<std::string> base = {"build-manifest", server().string(), "--name",  "Test",
                                         "--server",       "127.0.0.1:28960", "--mirror"};

  struct Case {
    const char* name;
    std::string mirror;
    std::vector<std::string> options;
    std::string message;  // the end of the error; empty: builds
  };
  const std::string missing = (profile_.root() / "dist" / "missing.exe").string();
  // A download that is not a program; a plain-HTTP installer for a public (HTTPS) list; a file
  // that does not exist, whose OS error after ": " is left unchecked; and an installer with no
  // version, which builds.
  const std::vector<Case> cases = {
      {"not a program",
       "http://127.0.0.1:28980",
       {"--launcher-file", program.string(), "--launcher-version", "1", "--launcher-url",
        "http://127.0.0.1:28980/launcher.zip"},
       "--launcher-url http://127.0.0.1:28980/launcher.zip: launcher and CoD4x updates must be "
       "executable files"},
      {"public list, plain web installer",
       "https://files.example.net/z",
       {"--cod4x-file", program.string(), "--cod4x-url", "http://files.example.net/setup.exe"},
       "--cod4x-url http://files.example.net/setup.exe: public file downloads require HTTPS"},
      {"file missing",
       "http://127.0.0.1:28980",
       {"--cod4x-file", missing, "--cod4x-url", "http://127.0.0.1:28980/setup.exe"},
       "--cod4x-file " + missing + ": "},
      {"installer without a version",
       "https://files.example.net/z",
       {"--cod4x-file", program.string(), "--cod4x-url", "https://files.example.net/setup.exe"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is removed first so that a failed row can be shown to have written none.
    fs::remove(list);
    const CliResult result = run(with(with(base, {c.mirror}), c.options));
    if (c.message.empty()) {
      ASSERT_EQ(result.exit_code, 0) << result.err;
      // An installer given without --cod4x-version is written with an empty version string.
      EXPECT_EQ(read_list(list)["cod4x"]["version"], "");
      continue;
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("Could not build the file list: " + c.message))
        << result.err;
    EXPECT_FALSE(fs::exists(list));
  }

  // A block needs its file and its address; a version or address alone is a usage error.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--launcher-file", program.string(), "--launcher-url", "http://127.0.0.1:1/L.exe"},
           {"--launcher-file", program.string(), "--launcher-version", "1"},
           {"--cod4x-url", "http://127.0.0.1:1/setup.exe"},
           {"--cod4x-version", "21.1"}}) {
    const CliResult result = run(with(with(base, {"http://127.0.0.1:28980"}), options));
    EXPECT_EQ(result.exit_code, 2) << options[0] << "\n" << result.err;
  }
}

// Whatever is at the output and does not read as a file list stays as it is, unless the host
// asks for a fresh list.
TEST_F(ZenthorCli, BuildManifestLeavesABrokenListAlone) {
  const fs::path list = server() / "manifest.json";
  ASSERT_EQ(build_manifest("http://127.0.0.1:28980").exit_code, 0);
  std::string other_format = read_file_text(list);
  // Turns `"format": 1` (11 characters) into format 2, which relies on the list being written with
  // that spacing.
  other_format.replace(other_format.find("\"format\": 1"), 11, "\"format\": 2");

  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // Half a JSON object, a list of another format, and an empty file: each must be left exactly as
  // found.
  for (const Case& c :
       {Case{"not JSON", "{\"name\": \"half a list", "manifest is not valid JSON: "},
        Case{"another format", other_format, "manifest format 2 is not supported (expected 1)"},
        Case{"empty", "", "manifest is not valid JSON: "}}) {
    SCOPED_TRACE(c.name);
    write_file(list, c.bytes);
    const CliResult refused = build_manifest("http://127.0.0.1:28980");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(refused.err.starts_with("Could not build the file list: " + list.string() +
                                        " is not a valid file list: " + c.reason))
        << refused.err;
    EXPECT_TRUE(
        refused.err.ends_with(". It was left as it is; --fresh builds a new list over it.\n"))
        << refused.err;
    // The bytes at the output are the same as the broken ones written above.
    EXPECT_EQ(read_file_text(list), c.bytes);
  }

  // --fresh carries nothing over from the old list, so it still needs every option a new list
  // needs, and lacking them is a usage error.
  const CliResult fresh_without_name = run({"build-manifest", server().string(), "--fresh"});
  EXPECT_EQ(fresh_without_name.exit_code, 2);
  EXPECT_EQ(fresh_without_name.err,
            "--name, --server and --mirror are needed for a new file list (--fresh carries "
            "nothing over)\n");
  // A full set of options with --fresh writes a new list over the broken one; the empty second
  // argument to with adds nothing.
  const CliResult fresh =
      run(with({"build-manifest", server().string(), "--fresh", "--name", "New", "--server",
                "127.0.0.1:28960", "--mirror", "http://127.0.0.1:28980"},
               {}));
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  EXPECT_EQ(read_list(list)["name"], "New");
}

// A host's own files beside its outputs are never touched: not a file named like the old
// temporary name of the list, its signature or the key, nor an existing key.
TEST_F(ZenthorCli, HostOutputsLeaveOtherFilesAlone) {
  const fs::path key = profile_.root() / "keys" / "host.key";
  // Files of the host's own with names next to the outputs; none may be changed or removed.
  const std::vector<fs::path> bystanders = {server() / "manifest.tmp",
                                            server() / "manifest.json.tmp",
                                            profile_.root() / "keys" / "host.tmp"};
  for (const fs::path& file : bystanders) write_file(file, "the host's own " + file.string());

  // keygen makes the key here, and the build below signs the list with it.
  const CliResult made = run({"keygen", "--out", key.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string private_key = read_file_text(key);
  const CliResult built =
      run({"build-manifest", server().string(), "--name", "Test", "--server", "127.0.0.1:28960",
           "--mirror", "http://127.0.0.1:28980", "--sign-key", key.string()});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EXPECT_TRUE(fs::exists(server() / "manifest.json.sig"));
  for (const fs::path& file : bystanders) {
    EXPECT_EQ(read_file_text(file), "the host's own " + file.string());
  }
  std::vector<std::string> names;
  // Lists the server folder by name alone, to show that nothing is in it but the outputs, the
  // host's own files and the content folders.
  for (const auto& entry : fs::directory_iterator(server())) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because directory order is not fixed, and the expected names are listed sorted.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"manifest.json", "manifest.json.sig", "manifest.json.tmp",
                                      "manifest.tmp", "mods", "usermaps"}))
      << "no temporary file is left behind";

  // An existing key is never replaced, and says so.
  const CliResult again = run({"keygen", "--out", key.string()});
  EXPECT_EQ(again.exit_code, 1);
  // The refusal names the key file and what to do instead, and the key's content stays unchanged.
  EXPECT_EQ(again.err, "Could not write the key: " + key.string() +
                           " already exists (a new key needs a new file; see docs/security.md on "
                           "changing keys)\n");
  EXPECT_EQ(read_file_text(key), private_key);
}

// The key is readable by its owner alone whatever the folder allows: on Windows its access list
// is its own, not the folder's (which on a server's data drive may let every user in).
TEST_F(ZenthorCli, KeygenKeyIsReadableByItsOwnerOnly) {
  const fs::path key = profile_.root() / "keys" / "host.key";
#ifdef _WIN32
  if (linux_path(profile_.root())) {  // the key itself is not there yet
    GTEST_SKIP() << "Windows itself only, not under Wine: Wine keeps no access list set on a file";
  }
#endif
  // The key is made in a folder it does not yet exist in, so its access has to be set on the file
  // itself.
  const CliResult made = run({"keygen", "--out", key.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // An empty answer means no one but the owner can read the key.
  EXPECT_EQ(who_else_can_read(key), "");
}

}  // namespace
}  // namespace zenthor::test
