/*
 * Turns the text after the reply prefix into a ServerStatus. parse_reply repairs invalid UTF-8,
 * splits the text into lines, takes the first line as the header and reads the second as a
 * backslash-separated info line through InfoPairs. A status response gives one player per further
 * non-blank line and counts them, an info response takes the count from the info line, and any
 * other header fails.
 */
#include "core/status/status_reply.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/unicode_text.hpp"
#include "core/status/colour_codes.hpp"

namespace zenthor {

namespace {

// Always returns at least one element, even for empty text, so lines[0] exists. For example,
// "a\nb\n" gives "a", "b" and "".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const auto feed = text.find('\n');
    lines.push_back(text.substr(0, feed));
    if (feed == std::string_view::npos) return lines;
    text.remove_prefix(feed + 1);
  }
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are lowered; every other byte, including those of multi-byte UTF-8, must
    // match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The key/value pairs of an info line, in order.
class InfoPairs {
 public:
  explicit InfoPairs(std::string_view line) {
    // The leading backslash is optional. "\a\1\b\2" gives (a,1) and (b,2), while "\a\1\b" gives
    // only (a,1).
    if (line.starts_with('\\')) line.remove_prefix(1);
    for (;;) {
      const auto key_end = line.find('\\');
      if (key_end == std::string_view::npos) return;  // a key without a value
      const std::string_view key = line.substr(0, key_end);
      line.remove_prefix(key_end + 1);
      const auto value_end = line.find('\\');
      // The pairs are views into the line, so the text they point into must outlive this object;
      // parse_reply keeps it in a local string.
      pairs_.emplace_back(key, line.substr(0, value_end));
      if (value_end == std::string_view::npos) return;
      line.remove_prefix(value_end + 1);
    }
  }

  // The value of the first `key`, letter case aside; empty when there is none.
  std::string_view get(std::string_view key) const {
    // With a repeated key, the first occurrence wins.
    for (const auto& [name, value] : pairs_) {
      if (equals_ignoring_ascii_case(name, key)) return value;
    }
    return {};
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> pairs_;
};

// An unsigned decimal number with an optional leading '+'; 0 for anything else.
std::uint64_t count_or_zero(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Refuses a step that would pass UINT64_MAX, so "18446744073709551616" gives 0 instead of
    // wrapping around.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// Trims first and then strips colours, so white space hidden behind a colour code at the edges
// stays.
std::string clean_name(std::string_view text) { return strip_colours(trim_white_space(text)); }

// A player line's name: what follows the first double quote, trailing quotes removed.
std::string player_name(std::string_view line) {
  // For a line like 12 50 "^1Bob", the name is everything after the first quote with trailing
  // quotes removed, giving Bob.
  const auto quote = line.find('"');
  if (quote == std::string_view::npos) return {};
  std::string_view name = line.substr(quote + 1);
  while (name.ends_with('"')) name.remove_suffix(1);
  return strip_colours(name);
}

}  // namespace

Result<ServerStatus> parse_reply(std::string_view bytes, std::uint32_t ping) {
  const std::string text = replace_invalid_utf8(bytes);
  const std::vector<std::string_view> lines = split_lines(text);
  const std::string_view header = trim_white_space(lines[0]);
  // A reply with only a header still parses, with every info field empty.
  const InfoPairs info(lines.size() > 1 ? lines[1] : std::string_view());

  ServerStatus status;
  status.ping = ping;
  status.hostname = clean_name(info.get("sv_hostname"));
  // The hostname falls back to the second key only when the first key is missing or cleans down to
  // nothing.
  if (status.hostname.empty()) status.hostname = clean_name(info.get("hostname"));
  status.map = info.get("mapname");
  status.gametype = info.get("g_gametype");
  if (status.gametype.empty()) status.gametype = info.get("gametype");
  // A missing, signed or non-numeric value gives 0 here.
  status.max_players = count_or_zero(info.get("sv_maxclients"));

  if (header == "statusResponse") {
    for (std::size_t i = 2; i < lines.size(); ++i) {
      const std::string_view line = trim_white_space(lines[i]);
      // Blank lines are skipped, but a line without any quote still counts as a player with an
      // empty name.
      if (!line.empty()) status.players.push_back(player_name(line));
    }
    status.player_count = status.players.size();
  } else if (header == "infoResponse") {
    // An info response carries no names, so players stays empty while the count comes from the
    // server.
    status.player_count = count_or_zero(info.get("clients"));
  } else {
    return fail("unexpected reply " + std::string(header));
  }
  return status;
}

}  // namespace zenthor
