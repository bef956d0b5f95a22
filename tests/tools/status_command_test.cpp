// `zenthor status` against a stand-in server, a silent port and a real game server, whose
// answer is compared with what quakestat reads from the same server.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/manifest/fetch.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/manifest.hpp"
#include "core/status/colour_codes.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/openarena_server.hpp"
#include "tests/support/temp_profile.hpp"
#include "tests/support/udp_status_peer.hpp"
#include "tests/tools/cli_process.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StatusCommand : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(outputs()); }
  fs::path outputs() const { return profile_.root() / "outputs"; }
  CliResult run(const std::vector<std::string>& args) { return run_zenthor(args, outputs()); }

  TempProfile profile_;
};

UdpStatusPeer::Options answering_status() {
  UdpStatusPeer::Options options;
  options.status = UdpStatusPeer::Reply{
      UdpStatusPeer::reply("statusResponse",
                           R"(\sv_hostname\^1Zenthor ^7Test\mapname\mp_crash\sv_maxclients\18)",
                           {R"(5 40 "^2Ann")", R"(0 55 "Bo")"}),
      UdpStatusPeer::From::ListeningPort};
  return options;
}

TEST_F(StatusCommand, PrintsTheServerAndWhoPlays) {
  UdpStatusPeer peer(answering_status());
  const CliResult asked = run({"status", peer.address()});
  ASSERT_EQ(asked.exit_code, 0) << asked.err;
  const std::string prefix =
      "Online \u00b7 Zenthor Test \u00b7 2 / 18 players \u00b7 mp_crash \u00b7 ";
  EXPECT_TRUE(asked.out.starts_with(prefix)) << asked.out;
  EXPECT_NE(asked.out.find(" ms\nPlaying now: Ann, Bo\n"), std::string::npos) << asked.out;
}

TEST_F(StatusCommand, WithoutAnAddressAsksTheSavedServerOverride) {
  UdpStatusPeer peer(answering_status());
  write_file(profile_.data_dir() / "settings.json",
             R"({"server_override": ")" + peer.address() + R"("})");
  const CliResult asked = run({"status", "--json"});
  ASSERT_EQ(asked.exit_code, 0) << asked.err << asked.out;
  const auto report = nlohmann::json::parse(asked.out);
  EXPECT_EQ(report["address"], peer.address());
  EXPECT_EQ(report["online"], true);
  EXPECT_EQ(report["players"], nlohmann::json::array({"Ann", "Bo"}));
  EXPECT_EQ(report["max_players"], 18);
}

TEST_F(StatusCommand, ASilentServerIsNotResponding) {
  UdpStatusPeer peer(UdpStatusPeer::Options{});  // answers nothing
  const CliResult asked = run({"status", peer.address()});
  EXPECT_EQ(asked.exit_code, 1);
  EXPECT_EQ(asked.out, "Server not responding (" + peer.address() + ")\n");
}

// A player whose launcher carries the host's key (launcher.json beside a copy of the program)
// asks status: the saved list gives the server's address, and a signed list older than the one
// already accepted is refused, as the check refuses it.
TEST_F(StatusCommand, RefusesASignedListOlderThanTheOneAlreadySeen) {
  UdpStatusPeer peer(answering_status());
  const ListSigningKey key = *generate_list_key();
  HttpServer host;
  const std::string url = host.url("/manifest.json");
  const auto signed_bytes = [&key](const Manifest& manifest) {
    const std::string bytes = manifest.to_json_indented();
    return SignedBytes{bytes, *sign_list(key.private_pem, bytes) + "\n"};
  };

  Manifest older;
  older.format = 1;
  older.name = "Signed";
  older.fs_game = "mods/zenthor";
  older.server = peer.address();
  older.mirrors = {host.url("/files")};
  older.built_at = "2026-12-01T10:00:00Z";
  const SignedBytes published = signed_bytes(older);
  host.serve("/manifest.json", published.bytes);
  host.serve("/manifest.json.sig", published.signature);

  const fs::path player_bin = profile_.root() / "player-bin";
  fs::create_directories(player_bin);
  fs::copy_file(ZENTHOR_CLI_PATH, player_bin / "zenthor");
  write_file(player_bin / "launcher.json",
             nlohmann::json({{"manifest_public_key", key.public_key}}).dump());
  write_file(profile_.data_dir() / "settings.json", nlohmann::json({{"manifest_url", url}}).dump());
  const auto status = [&] {
    CliProcess process(
        {"status", "--json"}, outputs(),
        {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"", (player_bin / "zenthor").string()});
    return process.wait();
  };

  // Nothing saved: the list from its address names the server.
  CliResult asked = status();
  ASSERT_EQ(asked.exit_code, 0) << asked.err;
  EXPECT_EQ(nlohmann::json::parse(asked.out)["address"], peer.address());

  // A newer list, saved by a launcher from before a rule its mirror breaks: it no longer stands
  // in, yet it still says how new the host's lists are.
  Manifest newer = older;
  newer.built_at = "2026-12-02T10:00:00Z";
  newer.mirrors = {"https://127.0.0.%31/files"};
  save_signed_manifest_cache(signed_bytes(newer));
  save_manifest_cache(url, newer);
  asked = status();
  EXPECT_EQ(asked.exit_code, 1);
  EXPECT_EQ(asked.err, "find the server's address: file list is older than the one already seen\n");

  // A saved list that passes is preferred: the host is not asked.
  newer.mirrors = older.mirrors;
  save_signed_manifest_cache(signed_bytes(newer));
  save_manifest_cache(url, newer);
  const int requests = host.request_count("/manifest.json");
  asked = status();
  ASSERT_EQ(asked.exit_code, 0) << asked.err;
  EXPECT_EQ(nlohmann::json::parse(asked.out)["address"], peer.address());
  EXPECT_EQ(host.request_count("/manifest.json"), requests);
}

// What quakestat reads from a Quake 3 server, players included.
struct QstatView {
  std::string hostname;
  std::string map;
  std::uint64_t player_count = 0;
  std::uint64_t max_players = 0;
  std::multiset<std::string> players;
};

std::optional<std::string> run_quakestat(const std::string& address) {
  const std::string command = "quakestat -q3s " + address + " -P -raw '\t' -nh 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
    out.append(buffer.data(), n);
  }
  return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// Raw form: "Q3S\taddress\tname\tmap\tmax\tplayers\tping\tretries", then one line per player,
// "name\tscore\tping".
std::optional<QstatView> read_quakestat(const std::string& out) {
  std::stringstream in(out);
  std::string header;
  if (!std::getline(in, header)) return std::nullopt;
  const auto fields = split(header, '\t');
  if (fields.size() < 6 || fields[0] != "Q3S" || fields[3].empty()) return std::nullopt;
  QstatView view{
      strip_colours(fields[2]), fields[3], std::stoull(fields[5]), std::stoull(fields[4]), {}};
  for (std::string line; std::getline(in, line) && !line.empty();) {
    view.players.insert(strip_colours(split(line, '\t').front()));
  }
  return view;
}

TEST_F(StatusCommand, ARealServerWithBotsReadsAsQuakestatReadsIt) {
  const auto program = OpenArenaServer::program();
  if (!program) GTEST_SKIP() << "openarena-server is not installed";
  if (std::system("command -v quakestat >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "quakestat (package qstat) is not installed";
  }
  OpenArenaServer server(
      *program, {"+set", "sv_hostname", "^1Zenthor ^7Bots", "+set", "sv_maxclients", "10", "+set",
                 "bot_enable", "1", "+set", "bot_minplayers", "0", "+map", "oa_dm1", "+addbot",
                 "Grism", "+addbot", "Sarge"});

  // The server answers shortly after start, and the bots join once the map runs; it limits how
  // often one address may ask, so ask gently, about once a second (its own pace).
  CliResult asked;
  nlohmann::json report;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && server.running()) {
    asked = run({"status", server.address(), "--json"});
    if (asked.exit_code == 0) {
      report = nlohmann::json::parse(asked.out);
      if (report["players"].size() == 2) break;
    }
    std::this_thread::sleep_for(1s);
  }
  ASSERT_EQ(asked.exit_code, 0) << asked.out << asked.err;
  ASSERT_EQ(report["players"].size(), 2u) << asked.out;
  EXPECT_EQ(report["hostname"], "Zenthor Bots");

  std::optional<QstatView> qstat;
  while (std::chrono::steady_clock::now() < deadline && !qstat) {
    std::this_thread::sleep_for(1s);
    if (auto out = run_quakestat(server.address())) qstat = read_quakestat(*out);
  }
  ASSERT_TRUE(qstat) << "quakestat did not read the server";
  EXPECT_EQ(report["hostname"], qstat->hostname);
  EXPECT_EQ(report["map"], qstat->map);
  EXPECT_EQ(report["player_count"], qstat->player_count);
  EXPECT_EQ(report["max_players"], qstat->max_players);
  const auto players = report["players"].get<std::vector<std::string>>();
  EXPECT_EQ(std::multiset<std::string>(players.begin(), players.end()), qstat->players);

  const CliResult text = run({"status", server.address()});
  ASSERT_EQ(text.exit_code, 0);
  EXPECT_TRUE(
      text.out.starts_with("Online \u00b7 Zenthor Bots \u00b7 2 / 10 players \u00b7 oa_dm1"))
      << text.out;
}

}  // namespace
}  // namespace zenthor::test
