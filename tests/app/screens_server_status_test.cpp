// The server status block on the main screen: asking, not responding and online.

#include <string>

#include <gtest/gtest.h>

#include "app/screens/feature_blocks.hpp"
#include "tests/app/screens_app_fixture.hpp"

namespace zenthor::test {
namespace {

// Fixture: a Ready main screen with one up-to-date file and a fixed polled address, so each test
// only sets the status slot's value before reading the screen text.
class ServerStatusBlock : public MainScreenFixture {
 protected:
  ServerStatusBlock() {
    SyncPlan plan;
    plan.up_to_date = 1;
    set_ready(sample_manifest(), plan);
    // The Asking and NotResponding texts are expected to show exactly this address.
    state().server_status.address = "127.0.0.1:28960";
  }

  // A full answer with every field the online line can show, plus a game type that must stay
  // hidden.
  static ServerStatus online() {
    ServerStatus status;
    status.hostname = "Red Server";
    status.map = "mp_crash";
    status.gametype = "dm";
    // The empty name still takes its own place in the list, giving "Bob, , Al^ice", and the caret
    // name must appear unchanged.
    status.players = {"Bob", "", "Al^ice"};  // a player line without quotes has no name
    status.player_count = 3;
    status.max_players = 24;
    status.ping = 42;
    return status;
  }
};

TEST_F(ServerStatusBlock, AskingShowsTheAddressBeingAsked) {
  state().server_status.value = ServerStatusSlot::Asking{};
  EXPECT_TRUE(in_order(screen_text(), {"Asking 127.0.0.1:28960\u2026", "FILES"}));
}

TEST_F(ServerStatusBlock, NotRespondingHidesTheErrorText) {
  // The error text names the address, but the screen shows only its own wording with the address
  // in parentheses; the find below checks the error text is absent.
  state().server_status.value = ServerStatusSlot::NotResponding{"no reply from 127.0.0.1:28960"};
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"Server not responding", "(127.0.0.1:28960)",
                              "It may be offline or restarting. Files can still be downloaded "
                              "and the game will keep retrying."}));
  EXPECT_EQ(text.find("no reply"), std::string::npos);
}

TEST_F(ServerStatusBlock, OnlineShowsTheDetailsInOrderAndWhoPlays) {
  state().server_status.value = online();
  const std::string text = screen_text();
  // The middle dot separates each shown detail, in the order Online, hostname, count, map, ping,
  // followed by the players line and all before FILES.
  EXPECT_TRUE(
      in_order(text, {"Online", "\u00b7", "Red Server", "\u00b7", "3 / 24 players", "\u00b7",
                      "mp_crash", "\u00b7", "42 ms", "Playing now: Bob, , Al^ice", "FILES"}));
  EXPECT_EQ(text.find("Asking"), std::string::npos);
  EXPECT_EQ(text.find("dm"), std::string::npos) << "the game type is not shown";
}

TEST_F(ServerStatusBlock, AnEmptyHostnameAndMapLeaveOnlyCountAndPing) {
  ServerStatus status = online();
  status.hostname.clear();
  status.map.clear();
  state().server_status.value = status;
  const std::string text = screen_text();
  // With hostname and map empty, their separators go too: the slice from "Online" to the count
  // holds exactly one dot, so find and rfind agree on its position.
  EXPECT_TRUE(in_order(text, {"Online", "\u00b7", "3 / 24 players", "\u00b7", "42 ms"}));
  const auto online_at = text.find("Online");
  const auto players_at = text.find("3 / 24 players");
  EXPECT_EQ(text.substr(online_at, players_at - online_at).find("\u00b7"),
            text.substr(online_at, players_at - online_at).rfind("\u00b7"))
      << "one separator between Online and the player count";
}

TEST_F(ServerStatusBlock, AnInfoReplyHasNoPlayingNowLine) {
  ServerStatus status = online();
  // No player list with a count of 5 still shows "5 / 18 players" but produces no Playing now
  // line.
  status.players.clear();
  status.player_count = 5;
  status.max_players = 18;
  state().server_status.value = status;
  const std::string text = screen_text();
  EXPECT_TRUE(in_order(text, {"Online", "5 / 18 players"}));
  EXPECT_EQ(text.find("Playing now:"), std::string::npos);
}

TEST_F(ServerStatusBlock, TheCurrentMapIsKnownOnlyFromAnAnswer) {
  // With no value set the slot yields no map; only a ServerStatus answer gives one, and
  // NotResponding drops it again.
  EXPECT_EQ(current_map_name(state()), std::nullopt);
  state().server_status.value = ServerStatusSlot::Asking{};
  EXPECT_EQ(current_map_name(state()), std::nullopt);
  state().server_status.value = online();
  EXPECT_EQ(current_map_name(state()), "mp_crash");
  state().server_status.value = ServerStatusSlot::NotResponding{"no reply from x"};
  EXPECT_EQ(current_map_name(state()), std::nullopt);
}

}  // namespace
}  // namespace zenthor::test
