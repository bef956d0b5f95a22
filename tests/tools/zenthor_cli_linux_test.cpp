// The `zenthor` command line on Linux only: signals, terminals, file links, special files, file
// modes, read-only mounts and raw sockets, which the Windows build's tests cannot make.

#include <httplib.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/formatting.hpp"
#include "tests/support/mirror_server.hpp"
#include "tests/tools/zenthor_cli_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

// A player running the game under Wine or Proton with a read-only game folder: the mod goes to
// the game's data folder inside the prefix the game runs in, where the game reads it.
TEST_F(ZenthorCli, ReadOnlyGameFolderPutsTheModInsideTheGamesPrefix) {
  ASSERT_EQ(build_manifest(server().string()).exit_code, 0);
  const std::string list = (server() / "manifest.json").string();
  const passwd* account = ::getpwuid(::getuid());
  const std::string user = account ? account->pw_name : "user";
  const fs::path explicit_prefix = profile_.root() / "prefix";
  const fs::path home_prefix = profile_.home() / ".wine";
  const fs::path library = profile_.root() / "SteamLibrary" / "steamapps";
  const fs::path steam_game = library / "common" / "Call of Duty 4";
  const fs::path proton_prefix = library / "compatdata" / "7940" / "pfx";
  for (const fs::path& prefix : {explicit_prefix, home_prefix, proton_prefix}) {
    fs::create_directories(prefix / "drive_c");
  }
  fs::create_directories(steam_game / "main");
  write_file(steam_game / "iw3mp.exe", "MZ stand-in");
  auto data_in = [](const fs::path& prefix, const std::string& name) {
    return prefix / "drive_c" / "users" / name / "AppData" / "Local" / "CallofDuty4MW";
  };

  struct Case {
    const char* name;
    std::optional<std::string> wineprefix;
    fs::path game;
    fs::path expected;
  };
  const Case cases[] = {
      {"WINEPREFIX", explicit_prefix.string(), game(), data_in(explicit_prefix, user)},
      {"Steam library", std::nullopt, steam_game, data_in(proton_prefix, "steamuser")},
      {"~/.wine", std::nullopt, game(), data_in(home_prefix, user)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile_.set_env("WINEPREFIX", c.wineprefix);
    const CliResult checked = run_zenthor_with_read_only(
        c.game, {"check", "--json", "--game-dir", c.game.string(), "--manifest-url", list},
        outputs());
    if (checked.exit_code == 125) GTEST_SKIP() << "no read-only bind mount here: " << checked.err;
    ASSERT_EQ(checked.exit_code, 0) << checked.err;
    const auto report = nlohmann::json::parse(checked.out);
    EXPECT_EQ(report["mod_base_dir"], c.expected.string());
    EXPECT_EQ(report["to_download"].size(), 3u);
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_FALSE(fs::exists(c.game / "mods"));
  }
}

TEST_F(ZenthorCli, CtrlCOrSigtermCancelsSyncAndTheNextSyncResumes) {
  MirrorServer mirror;
  const std::string big = pattern(4'000'000, 'q');
  write_file(server() / "mods/zenthor/z_mod.iwd", big);
  ASSERT_EQ(build_manifest(mirror.base_url()).exit_code, 0);
  for (const char* path : {"mods/zenthor/mod.ff", "usermaps/mp_alpha/mp_alpha.ff"}) {
    mirror.put(path, read_file_text(server() / path));
  }
  // Slow enough that the interrupt lands mid-transfer.
  mirror.put("mods/zenthor/z_mod.iwd",
             MirrorFile{.content = big, .chunk = 16'384, .pause = std::chrono::milliseconds(25)});
  const std::string list = (server() / "manifest.json").string();
  const fs::path part = game() / "mods/zenthor/z_mod.iwd.part";

  // SIGTERM (a session ending, a service manager) cancels as Ctrl-C does.
  for (const int signal : {SIGTERM, SIGINT}) {
    const auto before = fs::exists(part) ? fs::file_size(part) : 0;
    CliProcess sync(with({"sync", "--workers", "1"}, game_args(list)), outputs());
    ASSERT_TRUE(sync.wait_until([&] {
      std::error_code ec;
      return fs::file_size(part, ec) > before + 100'000 && !ec;
    })) << sync.err();
    sync.send_signal(signal);
    const CliResult cancelled = sync.wait();

    EXPECT_EQ(cancelled.exit_code, 130) << signal;
    EXPECT_NE(cancelled.err.find("Download cancelled. Partial files resume next time."),
              std::string::npos)
        << cancelled.err;
  }
  ASSERT_TRUE(fs::exists(part));
  const auto kept = fs::file_size(part);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, big.size());
  EXPECT_FALSE(fs::exists(game() / "mods/zenthor/z_mod.iwd"));

  // One connection, so that the file is resumed whole rather than split into ranges.
  mirror.put("mods/zenthor/z_mod.iwd", big);
  const CliResult resumed = run(with({"sync", "--workers", "1"}, game_args(list)));

  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  const auto requests = mirror.requests_for("mods/zenthor/z_mod.iwd");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(read_file_text(game() / "mods/zenthor/z_mod.iwd"), big);
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(ZenthorCli, ServeAnswersOnlyFilesInsideItsFolder) {
  write_file(profile_.root() / "secret.iwd", "outside");
  fs::create_symlink(profile_.root() / "secret.iwd", server() / "mods/zenthor/linked.iwd");
  fs::create_directory_symlink(profile_.root(), server() / "usermaps/mp_link");
  write_file(server() / "manifest.json", "{\"list\": true}");
  std::string base;
  auto server_process = serve(base);
  httplib::Client client(base);

  struct Case {
    std::string path;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"/manifest.json", 200},
                                         {"/mods/zenthor/mod.ff", 200},
                                         {"/mods/zenthor/linked.iwd", 403},
                                         {"/usermaps/mp_link/secret.iwd", 403},
                                         {"/../secret.iwd", 403},
                                         {"/mods/zenthor/../../../secret.iwd", 403},
                                         {"/mods/%2e%2e/%2e%2e/secret.iwd", 403},
                                         {"/mods/zenthor/missing.iwd", 404},
                                         {"/mods/zenthor", 404}}) {
    const auto response = client.Get(c.path);
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(response->status, c.status) << c.path;
    if (c.status != 200) {
      EXPECT_EQ(response->body.find("outside"), std::string::npos);
    }
  }
  EXPECT_EQ(client.Get("/manifest.json")->body, "{\"list\": true}");

  const auto ranged = client.Get("/mods/zenthor/z_mod.iwd", {{"Range", "bytes=299990-"}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 206);
  EXPECT_EQ(ranged->body, pattern(300'000, 'a').substr(299'990));
  EXPECT_EQ(client.Get("/mods/zenthor/z_mod.iwd", {{"Range", "bytes=300000-"}})->status, 416);

  server_process->send_signal(SIGINT);
  const CliResult stopped = server_process->wait();
  EXPECT_EQ(stopped.exit_code, 0);
  // One log line per request.
  EXPECT_NE(stopped.out.find("GET /mods/zenthor/linked.iwd -> 403"), std::string::npos)
      << stopped.out;
}

// A file list that is a link is refused like any other linked file, and so is a linked folder
// on the way to a file.
TEST_F(ZenthorCli, ServeRefusesLinkedFileListAndLinkedFolders) {
  write_file(profile_.root() / "outside/manifest.json", "{\"outside\": true}");
  write_file(profile_.root() / "outside/zenthor/secret.iwd", "outside");
  fs::create_symlink(profile_.root() / "outside/manifest.json", server() / "manifest.json");
  fs::create_directory_symlink(profile_.root() / "outside", server() / "mods/linked");
  std::string base;
  auto server_process = serve(base);
  httplib::Client client(base);
  for (const std::string path : {"/manifest.json", "/mods/linked/zenthor/secret.iwd"}) {
    const auto response = client.Get(path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 403) << path;
    EXPECT_EQ(response->body.find("outside"), std::string::npos) << path;
  }
}

// A pipe put where the file list or a file is looked for is answered "not found" at once, never
// read: a worker waiting on it would wait until someone writes.
TEST_F(ZenthorCli, ServeNeverWaitsOnAPipe) {
  ASSERT_EQ(::mkfifo((server() / "manifest.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((server() / "manifest.json.sig").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((server() / "mods/zenthor/pipe.iwd").c_str(), 0600), 0);
  const fs::path elsewhere = profile_.root() / "lists" / "named.json";
  fs::create_directories(elsewhere.parent_path());
  ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);

  std::string base;
  auto server_process = serve(base);
  auto named_process =
      std::make_unique<CliProcess>(std::vector<std::string>{"serve", server().string(), "--port",
                                                            "0", "--file-list", elsewhere.string()},
                                   profile_.root() / "lists");
  std::smatch match;
  std::string first_line;  // outlives the match, which points into it
  ASSERT_TRUE(named_process->wait_until([&] {
    first_line = named_process->out();
    return std::regex_search(first_line, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"));
  })) << named_process->err();
  const std::string named_base = "http://127.0.0.1:" + match[1].str();

  struct Case {
    std::string base;
    std::string path;
  };
  for (const Case& c : {Case{base, "/manifest.json"}, Case{base, "/manifest.json.sig"},
                        Case{base, "/mods/zenthor/pipe.iwd"}, Case{named_base, "/manifest.json"}}) {
    httplib::Client client(c.base);
    // A failure time-out only: the answer comes at once.
    client.set_read_timeout(std::chrono::seconds(10));
    const auto response = client.Get(c.path);
    ASSERT_TRUE(response) << c.base << c.path;
    EXPECT_EQ(response->status, 404) << c.base << c.path;
  }
  // Every worker is still free: Ctrl-C ends the server at once.
  server_process->send_signal(SIGINT);
  EXPECT_EQ(server_process->wait(std::chrono::seconds(5)).exit_code, 0);
}

// Connections that trickle their request heads a byte at a time hold a worker each; others are
// still answered while they do.
TEST_F(ZenthorCli, ServeAnswersWhileOtherClientsTrickleTheirRequests) {
  std::string base;
  auto server_process = serve(base);
  const int port = std::stoi(base.substr(base.rfind(':') + 1));

  std::vector<int> tricklers;
  for (int i = 0; i < 12; ++i) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(sock, "G", 1, MSG_NOSIGNAL), 1);
    tricklers.push_back(sock);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop.load()) {
      for (int sock : tricklers) (void)::send(sock, "E", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  httplib::Client client(base);
  // A failure time-out only: an answer comes at once unless the workers are all taken.
  client.set_connection_timeout(std::chrono::seconds(4));
  client.set_read_timeout(std::chrono::seconds(4));
  const auto response = client.Get("/mods/zenthor/mod.ff");
  stop.store(true);
  trickle.join();
  EXPECT_TRUE(response);
  EXPECT_EQ(response ? response->status : 0, 200);

  // Ctrl-C stops the server at once, however far the trickling heads have come (the time-out is
  // for failing only).
  server_process->send_signal(SIGINT);
  EXPECT_EQ(server_process->wait(std::chrono::seconds(5)).exit_code, 0);
  for (int sock : tricklers) ::close(sock);
}

// Names from file lists and request paths reach the terminal with their control characters
// shown, never obeyed.
TEST_F(ZenthorCli, TerminalShowsControlCharactersEscaped) {
  const std::string name =
      "Evil\x1b[2J\x1b]0;title\x07 \xc2\x9b"
      "1m";
  ASSERT_EQ(run({"build-manifest", server().string(), "--name", name, "--server", "127.0.0.1:28960",
                 "--mirror", server().string(), "--maps", "mp_alpha"})
                .exit_code,
            0);
  const CliResult checked = run(with({"check"}, game_args((server() / "manifest.json").string())));
  ASSERT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_NE(checked.out.find("Evil\\x1b[2J\\x1b]0;title\\x07 \\u009b1m"), std::string::npos)
      << checked.out;
  EXPECT_EQ(checked.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(checked.out.find("\xc2\x9b"), std::string::npos);

  std::string base;
  auto server_process = serve(base);
  httplib::Client client(base);
  ASSERT_TRUE(client.Get("/mods/%1b%5b2J.iwd"));
  server_process->send_signal(SIGINT);
  const CliResult stopped = server_process->wait();
  EXPECT_NE(stopped.out.find("GET /mods/\\x1b[2J.iwd -> 404"), std::string::npos) << stopped.out;
  EXPECT_EQ(stopped.out.find('\x1b'), std::string::npos);
}

// On a terminal, check and sync show the hashing of the files the hash cache does not know as one
// line rewritten in place, gone before the report; in a pipe or with --json nothing extra.
TEST_F(ZenthorCli, CheckAndSyncShowHashingProgressOnlyOnATerminal) {
  ASSERT_EQ(build_manifest(server().string()).exit_code, 0);
  const std::vector<std::string> args = game_args((server() / "manifest.json").string());
  const std::vector<std::string> listed = {"mods/zenthor/z_mod.iwd", "mods/zenthor/mod.ff",
                                           "usermaps/mp_alpha/mp_alpha.ff",
                                           "usermaps/mp_beta/mp_beta.ff"};
  for (const std::string& path : listed) {
    fs::create_directories((game() / path).parent_path());
    fs::copy_file(server() / path, game() / path);
  }
  const auto forget_digests = [] { fs::remove(AppPaths::hash_cache_file()); };
  const std::string line_start = "\rChecking your files: ";

  const CliResult piped = run(with({"check"}, args));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out.find("Checking your files"), std::string::npos) << piped.out;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos) << piped.out;

  forget_digests();
  const CliResult json = run_zenthor_on_terminal(with({"check", "--json"}, args), outputs());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out.find("Checking your files"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos) << json.out;

  forget_digests();
  const std::uint64_t all = 300'000 + 2'000 + 40'000 + 20'000;
  const CliResult checked = run_zenthor_on_terminal(with({"check"}, args), outputs());
  ASSERT_EQ(checked.exit_code, 0) << checked.err;
  const std::string first =
      line_start + "0 of 4 files \u00b7 " + format_size(0) + " of " + format_size(all) + "\x1b[K";
  const std::string last =
      line_start + "4 of 4 files \u00b7 " + format_size(all) + " of " + format_size(all) + "\x1b[K";
  const std::size_t first_at = checked.out.find(first);
  const std::size_t last_at = checked.out.rfind(last);
  ASSERT_NE(first_at, std::string::npos) << checked.out;
  ASSERT_NE(last_at, std::string::npos) << checked.out;
  EXPECT_LE(first_at, last_at);
  const std::size_t cleared = checked.out.find("\r\x1b[K", last_at + last.size());
  ASSERT_NE(cleared, std::string::npos) << "the line is cleared before the report";
  const std::string report = checked.out.substr(cleared);
  EXPECT_EQ(report.find("Checking your files"), std::string::npos) << report;
  EXPECT_NE(report.find("4 files"), std::string::npos) << report;

  // sync reads the three files still there, then fetches the missing one.
  forget_digests();
  fs::remove(game() / "mods/zenthor/z_mod.iwd");
  const std::uint64_t present = 2'000 + 40'000 + 20'000;
  const CliResult synced = run_zenthor_on_terminal(with({"sync"}, args), outputs());
  ASSERT_EQ(synced.exit_code, 0) << synced.err;
  EXPECT_NE(synced.out.find(line_start + "3 of 3 files \u00b7 " + format_size(present) + " of " +
                            format_size(present) + "\x1b[K\r\x1b[K"),
            std::string::npos)
      << synced.out;
  EXPECT_EQ(read_file_text(game() / "mods/zenthor/z_mod.iwd"),
            read_file_text(server() / "mods/zenthor/z_mod.iwd"));
}

// zenthor mirrors shows how far it is as one line on a terminal, cleared before the tables; in a
// pipe nothing of it.
TEST_F(ZenthorCli, MirrorsShowsProgressOnlyOnATerminal) {
  ASSERT_EQ(build_manifest(server().string()).exit_code, 0);
  const std::string list = (server() / "manifest.json").string();

  const CliResult piped = run({"mirrors", list});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out.find("Checking mirrors"), std::string::npos) << piped.out;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos) << piped.out;

  const CliResult shown = run_zenthor_on_terminal({"mirrors", list}, outputs());
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const std::size_t line = shown.out.find("\rChecking mirrors: ");
  const std::size_t cleared = shown.out.rfind("\r\x1b[K");
  const std::size_t table = shown.out.find("Mirror " + server().string());
  ASSERT_NE(line, std::string::npos) << shown.out;
  ASSERT_NE(cleared, std::string::npos) << shown.out;
  EXPECT_LT(line, cleared);
  EXPECT_LT(cleared, table);
  EXPECT_NE(shown.out.find(" of 4 files \u00b7 "), std::string::npos) << shown.out;
}

// build-manifest lists only what serve would hand out: links (to files or folders) and special
// files are left out, each with a line saying so.
TEST_F(ZenthorCli, BuildManifestSkipsLinksAndSpecialFiles) {
  write_file(profile_.root() / "outside/outside.iwd", "outside");
  write_file(profile_.root() / "outside/mp_out/mp_out.ff", "outside map");
  fs::create_symlink(profile_.root() / "outside/outside.iwd", server() / "mods/zenthor/linked.iwd");
  fs::create_directory_symlink(profile_.root() / "outside/mp_out", server() / "usermaps/mp_out");
  ASSERT_EQ(::mkfifo((server() / "mods/zenthor/pipe.iwd").c_str(), 0600), 0);

  const CliResult built = build_manifest("http://127.0.0.1:28980");
  ASSERT_EQ(built.exit_code, 0) << built.err;
  for (const fs::path& skipped :
       {server() / "mods/zenthor/linked.iwd", server() / "usermaps/mp_out"}) {
    EXPECT_NE(built.out.find("skipped " + skipped.string() + ": it is a link"), std::string::npos)
        << built.out;
  }
  EXPECT_NE(built.out.find("skipped " + (server() / "mods/zenthor/pipe.iwd").string() + ": it is"),
            std::string::npos)
      << built.out;
  const std::string list = read_file_text(server() / "manifest.json");
  for (const std::string name : {"linked.iwd", "pipe.iwd", "mp_out"}) {
    EXPECT_EQ(list.find(name), std::string::npos) << name;
  }
  EXPECT_NE(list.find("mods/zenthor/z_mod.iwd"), std::string::npos);
}

// A host signs its list; players' launchers with the public key in launcher.json (beside a copy
// of the program) sync from it and refuse it once it changes without a new signature.
TEST_F(ZenthorCli, SignedListSyncsAndAChangedListIsRefused) {
  const fs::path key_file = profile_.root() / "keys" / "host.key";
  const CliResult made = run({"keygen", "--out", key_file.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  struct stat st {};
  ASSERT_EQ(::stat(key_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(made.out.ends_with("\n")) << made.out;
  const std::string public_key = made.out.substr(0, made.out.size() - 1);
  EXPECT_EQ(public_key.size(), 88u);
  EXPECT_EQ(public_key.find_first_of("\n "), std::string::npos);
  EXPECT_EQ(run({"keygen", "--out", key_file.string()}).exit_code, 1) << "never replaced";

  std::string base;
  auto server_process = serve(base);
  const CliResult built =
      run({"build-manifest", server().string(), "--name", "Test server", "--server",
           "127.0.0.1:28960", "--mirror", base, "--sign-key", key_file.string()});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  ASSERT_TRUE(fs::exists(server() / "manifest.json.sig"));

  // The player's program, with the host's public key beside it.
  const fs::path player_bin = profile_.root() / "player-bin";
  fs::create_directories(player_bin);
  fs::copy_file(ZENTHOR_CLI_PATH, player_bin / "zenthor");
  write_file(player_bin / "launcher.json",
             nlohmann::json({{"manifest_public_key", public_key}}).dump());
  const std::vector<std::string> player = {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"",
                                           (player_bin / "zenthor").string()};
  const auto run_player = [&](const std::vector<std::string>& args) {
    CliProcess process(args, outputs(), player);
    return process.wait();
  };
  const std::string url = base + "/manifest.json";

  const CliResult synced = run_player(with({"sync"}, game_args(url)));
  ASSERT_EQ(synced.exit_code, 0) << synced.err;
  EXPECT_NE(synced.out.find("2 files updated"), std::string::npos) << synced.out;

  // One byte changed on the host: the saved, verified list stands in.
  std::string list = read_file_text(server() / "manifest.json");
  list.replace(list.find("Test server"), 11, "Test serveR");
  write_file(server() / "manifest.json", list);
  const CliResult checked = run_player(with({"check"}, game_args(url)));
  ASSERT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_NE(checked.out.find("Could not reach the file host. Using the file list saved on"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("Test server"), std::string::npos);
  EXPECT_NE(read_file_text(profile_.data_dir() / "launcher.log")
                .find("file list signature does not verify"),
            std::string::npos);

  // The same program without the key reads the changed list as before.
  const CliResult unchecked = run(with({"check"}, game_args(url)));
  EXPECT_NE(unchecked.out.find("Test serveR"), std::string::npos) << unchecked.out;
  fs::remove(profile_.data_dir() / "manifest-cache.json");
  const CliResult failed = run_player(with({"check"}, game_args(url)));
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("file list signature does not verify"), std::string::npos)
      << failed.err;
}

}  // namespace
}  // namespace zenthor::test
