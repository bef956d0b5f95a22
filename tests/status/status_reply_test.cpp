// Reading status and info replies, and removing the game's colour codes.

#include "core/status/status_reply.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/status/colour_codes.hpp"

namespace zenthor {
namespace {

// Each case pairs an input text with the text expected once colour codes are stripped.
struct ColourCase {
  const char* text;
  const char* plain;
};

// This gives the test framework the input text to show for a failing case.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.text; }

class StripColours : public ::testing::TestWithParam<ColourCase> {};

// The cases show the rule: a caret is removed together with a following byte from '0' to ';'. Any
// other caret stays. For example, "^^^12" keeps the first two carets, since each is followed by a
// caret, then drops "^1", leaving "^^2". A trailing caret, and a caret before a multi-byte
// character, stay as they are.
TEST_P(StripColours, RemovesOnlyCaretAndAColourDigit) {
  EXPECT_EQ(strip_colours(GetParam().text), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StripColours,
    ::testing::Values(ColourCase{"^1Red ^7Server", "Red Server"}, ColourCase{"^^1x", "^x"},
                      ColourCase{"Bob^", "Bob^"}, ColourCase{"^0^9", ""},
                      ColourCase{"^:a^;b", "ab"},      // 0x3A and 0x3B are colours too
                      ColourCase{"^/a^<b", "^/a^<b"},  // 0x2F and 0x3C are not
                      ColourCase{"^a^^", "^a^^"}, ColourCase{"", ""},
                      ColourCase{"^5Zo\xC3\xAB", "Zo\xC3\xAB"},
                      ColourCase{"^\xC3\xAB", "^\xC3\xAB"}, ColourCase{"^^^12", "^^2"}));

// A reply text after the prefix: header, info line, player lines.
std::string reply_text(const std::string& header, const std::string& info,
                       const std::vector<std::string>& players = {}) {
  // Every line, the last included, ends with a line feed. The text carries no prefix bytes,
  // because parse_reply is given the reply after them.
  std::string text = header + "\n" + info + "\n";
  for (const auto& player : players) text += player + "\n";
  return text;
}

// In "Al^^1ice" the first caret stays, because a caret follows it; then "^1" goes, giving
// "Al^ice". The ping given to parse_reply (37) is copied into the result.
TEST(ParseReply, AStatusReplyGivesTheServerAndItsPlayers) {
  const auto status =
      parse_reply(reply_text("statusResponse",
                             "\\sv_hostname\\^1Red ^7Server\\mapname\\mp_crash\\g_gametype\\dm"
                             "\\sv_maxclients\\24",
                             {"0 50 \"^3Bob\"", "12 80 \"Al^^1ice\""}),
                  37);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->hostname, "Red Server");
  EXPECT_EQ(status->map, "mp_crash");
  EXPECT_EQ(status->gametype, "dm");
  EXPECT_EQ(status->max_players, 24u);
  EXPECT_EQ(status->player_count, 2u);
  EXPECT_EQ(status->players, (std::vector<std::string>{"Bob", "Al^ice"}));
  EXPECT_EQ(status->ping, 37u);
}

// The hostname " ^2Info  " loses its colour code and is then trimmed to "Info". The hostname and
// gametype keys are used here because the sv_ forms are absent.
TEST(ParseReply, AnInfoReplyCountsClientsAndListsNoOne) {
  const auto status =
      parse_reply(reply_text("infoResponse",
                             "\\clients\\5\\sv_maxclients\\18\\hostname\\ ^2Info  \\gametype\\war"),
                  9);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->player_count, 5u);
  EXPECT_EQ(status->max_players, 18u);
  EXPECT_TRUE(status->players.empty());
  EXPECT_EQ(status->hostname, "Info");
  EXPECT_EQ(status->gametype, "war");
}

// name also becomes the test's name, through the lambda given to the instantiation.
struct InfoCase {
  const char* name;
  std::string info;
  std::string hostname;
  std::string map;
  std::string gametype;
  std::uint64_t max_players;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class InfoLine : public ::testing::TestWithParam<InfoCase> {};

// Each info line is parsed under a status header with no player lines. max_players stays 0 when
// sv_maxclients is missing or does not read.
TEST_P(InfoLine, IsReadAsPairs) {
  const InfoCase& c = GetParam();
  const auto status = parse_reply(reply_text("statusResponse", c.info), 0);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->hostname, c.hostname);
  EXPECT_EQ(status->map, c.map);
  EXPECT_EQ(status->gametype, c.gametype);
  EXPECT_EQ(status->max_players, c.max_players);
}

// Keys ignore letter case and the first of a repeated key wins. A trailing key without a value is
// dropped. Only the hostname is trimmed, and one that is empty after stripping falls back to the
// hostname key. sv_maxclients accepts a leading '+' and digits only; 18446744073709551615 reads,
// but one more gives 0. Bytes that are not valid UTF-8 become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoLine,
    ::testing::Values(
        InfoCase{"KeysIgnoreLetterCase", "\\SV_HOSTNAME\\Loud\\MapName\\mp_x\\G_GameType\\sd",
                 "Loud", "mp_x", "sd", 0},
        InfoCase{"TheFirstOfTwoKeysCounts",
                 "\\mapname\\mp_a\\MAPNAME\\mp_b\\sv_maxclients\\4"
                 "\\sv_maxclients\\9",
                 "", "mp_a", "", 4},
        InfoCase{"NoLeadingBackslash", "mapname\\mp_a\\sv_hostname\\Plain", "Plain", "mp_a", "", 0},
        InfoCase{"AKeyWithoutValueIsDropped", "\\mapname\\mp_a\\sv_hostname", "", "mp_a", "", 0},
        InfoCase{"AnEmptyLastValueIsKept", "\\mapname\\mp_a\\sv_hostname\\", "", "mp_a", "", 0},
        InfoCase{"ValuesAreNotTrimmedButTheHostnameIs",
                 "\\sv_hostname\\  Spaced  \\mapname\\ mp_sp \\g_gametype\\ tdm", "Spaced",
                 " mp_sp ", " tdm", 0},
        InfoCase{"AColourOnlyHostnameFallsBackToHostname", "\\sv_hostname\\^7\\hostname\\^3Backup",
                 "Backup", "", "", 0},
        InfoCase{"ABlankHostnameFallsBackToHostname", "\\sv_hostname\\   \\hostname\\Other",
                 "Other", "", "", 0},
        InfoCase{"AnEmptyGameTypeFallsBack", "\\g_gametype\\\\gametype\\koth", "", "", "koth", 0},
        InfoCase{"MaxClientsWithPlus", "\\sv_maxclients\\+12", "", "", "", 12},
        InfoCase{"MaxClientsNegative", "\\sv_maxclients\\-1", "", "", "", 0},
        InfoCase{"MaxClientsLetters", "\\sv_maxclients\\abc", "", "", "", 0},
        InfoCase{"MaxClientsSpaced", "\\sv_maxclients\\ 5", "", "", "", 0},
        InfoCase{"MaxClientsPlusAlone", "\\sv_maxclients\\+", "", "", "", 0},
        InfoCase{"MaxClientsTooBig", "\\sv_maxclients\\18446744073709551616", "", "", "", 0},
        InfoCase{"MaxClientsLargest", "\\sv_maxclients\\18446744073709551615", "", "", "",
                 18446744073709551615u},
        InfoCase{"NotUtf8BecomesReplacementCharacters",
                 "\\sv_hostname\\Caf\xE9\\mapname\\a\xE2\x82Z\xF0\x80", "Caf\xEF\xBF\xBD",
                 "a\xEF\xBF\xBDZ\xEF\xBF\xBD\xEF\xBF\xBD", "", 0},
        InfoCase{"AnEmptyInfoLine", "", "", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two empty or blank lines are skipped. The unquoted "0 50 Bob" still counts, with an empty
// name, so seven lines give five names and a count of 5. "^" alone stays, because no colour digit
// follows it.
TEST(ParseReply, PlayerLinesGiveTheQuotedNames) {
  const auto status =
      parse_reply(reply_text("statusResponse", "\\mapname\\mp_a",
                             {"0 50 \"^3Bob\"", "0 50 Bob", "   ", "", "  7 20 \"Zed\"\"\"  ",
                              "1 1 \"say \"hi\" x\"", "2 2 \"^\""}),
                  0);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->players, (std::vector<std::string>{"Bob", "", "Zed", "say \"hi\" x", "^"}));
  EXPECT_EQ(status->player_count, 5u);
}

// Only the header is trimmed. Lines split at line feeds alone, so the info line keeps its carriage
// return. The last player line is read even without a final line feed.
TEST(ParseReply, TheHeaderIsTrimmedAndLinesEndAtLineFeeds) {
  const auto status =
      parse_reply(" statusResponse \r\n\\mapname\\mp_cr\r\n0 1 \"A\"\r\n0 1 \"B\"", 0);
  ASSERT_TRUE(status.has_value()) << status.error().to_string();
  EXPECT_EQ(status->map, "mp_cr\r") << "the info line is taken as is";
  EXPECT_EQ(status->players, (std::vector<std::string>{"A", "B"}));
}

// An info reply with no clients value, or with one that does not read, gives a count of 0 rather
// than an error.
TEST(ParseReply, AnInfoReplyWithoutPairsHasNoPlayers) {
  const auto status = parse_reply("infoResponse\n", 0);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->player_count, 0u);
  const auto invalid = parse_reply(reply_text("infoResponse", "\\clients\\many"), 0);
  ASSERT_TRUE(invalid.has_value());
  EXPECT_EQ(invalid->player_count, 0u);
}

// For an info reply the count comes only from clients; player lines under it are not read.
TEST(ParseReply, AnInfoReplyIgnoresPlayerLines) {
  const auto status = parse_reply(reply_text("infoResponse", "\\clients\\1", {"0 0 \"Ghost\""}), 0);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->players.empty());
  EXPECT_EQ(status->player_count, 1u);
}

// The header must match exactly, letter case included. A text without a line feed is all header,
// and an empty text yields an empty header in the message.
TEST(ParseReply, OtherHeadersAreUnexpected) {
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"print\nbanned\n", "unexpected reply print"},
           {"statusresponse\n\\a\\b\n", "unexpected reply statusresponse"},
           {"getstatus", "unexpected reply getstatus"},
           {"", "unexpected reply "}}) {
    const auto status = parse_reply(text, 0);
    ASSERT_FALSE(status.has_value()) << text;
    EXPECT_EQ(status.error().to_string(), message);
  }
}

TEST(StatusRequests, AreTheGamesConnectionlessDatagrams) {
  EXPECT_EQ(kStatusRequest, std::string("\xFF\xFF\xFF\xFF"
                                        "getstatus"));
  // Four prefix bytes plus the nine letters of getstatus make 13.
  EXPECT_EQ(kStatusRequest.size(), 13u);
  EXPECT_EQ(kInfoRequest, std::string("\xFF\xFF\xFF\xFF"
                                      "getinfo xxx"));
  // Four prefix bytes plus the eleven characters of "getinfo xxx" make 15.
  EXPECT_EQ(kInfoRequest.size(), 15u);
}

}  // namespace
}  // namespace zenthor
