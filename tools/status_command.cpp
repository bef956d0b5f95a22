// zenthor status: asks the game server once, with the launcher's own query, how it is doing.

#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "core/foundation/settings.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/status/query_server.hpp"
#include "core/workflow/file_list_loading.hpp"
#include "core/workflow/play.hpp"
#include "tools/command.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

// An absent address makes run_status_command ask polled_address for the launcher's server.
struct StatusOptions {
  std::optional<std::string> address;
  bool json = false;
};

// The address the launcher polls: the saved server override, else the file list's server (the
// saved copy of the list, else a fresh fetch, through the check's own policy).
Result<std::string> polled_address() {
  const Settings settings = Settings::load();
  // An override that is empty or only white space counts as none; a set one is returned trimmed,
  // so " host:27960 " becomes "host:27960".
  if (settings.server_override && !trim_white_space(*settings.server_override).empty()) {
    return std::string(trim_white_space(*settings.server_override));
  }
  const ListSource source = read_launcher_list_source(settings);
  Result<LoadedList> loaded =
      load_file_list(source, launcher_http_profile(), ListPreference::Saved);
  // A failed load is wrapped with context about finding the address, and run_status_command prints
  // it as the error.
  if (!loaded) return fail(std::move(loaded.error()).context("find the server's address"));
  return server_address(settings, loaded->manifest);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // The separator goes in only once text is non-empty: {"a", "b"} gives "a, b" and an empty list
  // gives "".
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// "Online · {hostname} · x / y players · {map} · {ping} ms", empty parts left out as the
// launcher's status block does.
std::string online_line(const ServerStatus& status) {
  std::string line = "Online";
  // Each part follows a middle dot (U+00B7) between spaces. Example: hostname "Arena", 3 of 16
  // players, no map and 42 ms give "Online · Arena · 3 / 16 players · 42 ms".
  const auto add = [&line](const std::string& part) { line += " \u00b7 " + part; };
  if (!status.hostname.empty()) add(status.hostname);
  add(std::to_string(status.player_count) + " / " + std::to_string(status.max_players) +
      " players");
  if (!status.map.empty()) add(status.map);
  add(std::to_string(status.ping) + " ms");
  return line;
}

// ordered_json keeps insertion order, so the printed object lists address first and players last.
// online is set true because only a server that answered reaches here.
nlohmann::ordered_json status_json(const std::string& address, const ServerStatus& status) {
  nlohmann::ordered_json report;
  report["address"] = address;
  report["online"] = true;
  report["hostname"] = status.hostname;
  report["map"] = status.map;
  report["gametype"] = status.gametype;
  report["player_count"] = status.player_count;
  report["max_players"] = status.max_players;
  report["ping_ms"] = status.ping;
  report["players"] = status.players;
  return report;
}

int run_status_command(const StatusOptions& options) {
  std::string address;
  if (options.address) {
    address = *options.address;
  } else {
    auto polled = polled_address();
    if (!polled) {
      print_error(polled.error().to_string());
      return kExitFailed;
    }
    address = std::move(*polled);
  }

  // One query bounded by kStatusQueryTimeout, whether the address came from the argument or from
  // the launcher's settings and list.
  auto status = query_server(address, kStatusQueryTimeout);
  const auto dump = [](const nlohmann::ordered_json& json) {
    // Two-space indent, non-ASCII kept as UTF-8, and invalid UTF-8 from the server replaced
    // instead of making dump throw.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  if (!status) {
    // With --json a silent server still yields one JSON object, with online false and the error
    // text, so scripts parse both outcomes the same way.
    if (options.json) {
      print_line(
          dump({{"address", address}, {"online", false}, {"error", status.error().to_string()}}));
    } else {
      print_line("Server not responding (" + address + ")");
    }
    // Both output forms exit with kExitFailed when the server does not answer.
    return kExitFailed;
  }
  if (options.json) {
    print_line(dump(status_json(address, *status)));
  } else {
    print_line(online_line(*status));
    // The players line is left out when nobody plays.
    if (!status->players.empty()) print_line("Playing now: " + joined(status->players));
  }
  return kExitOk;
}

}  // namespace

Command add_status_command(CLI::App& app) {
  // The options sit behind a shared_ptr captured by the run callback, so they outlive this
  // function and are filled by parsing before the callback runs.
  auto options = std::make_shared<StatusOptions>();
  CLI::App* command = app.add_subcommand(
      "status", "Ask the game server once how it is doing and who plays, as the launcher does.");
  // When omitted, address stays empty and the launcher's server is polled instead.
  command->add_option("address", options->address,
                      "HOST:PORT of the game server (default: the launcher's server)");
  command->add_flag("--json", options->json, "Print the result as one JSON object");
  return Command{command, [options] { return run_status_command(*options); }};
}

}  // namespace zenthor::cli
