#pragma once

// The datagrams of the game's connectionless status queries and the reading of their replies.
//
// A reply is the four bytes FF FF FF FF, then text: a header line ("statusResponse" or
// "infoResponse"), the info line of backslash-separated keys and values, and (status replies
// only) one line per player: score, ping and the name in double quotes.

#include <cstdint>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/status/server_status.hpp"

namespace zenthor {

inline constexpr std::string_view kReplyPrefix = "\xFF\xFF\xFF\xFF";
inline constexpr std::string_view kStatusRequest = "\xFF\xFF\xFF\xFFgetstatus";
inline constexpr std::string_view kInfoRequest = "\xFF\xFF\xFF\xFFgetinfo xxx";

// The text of a reply after its four-byte prefix, with the measured `ping`. Bytes that are not
// UTF-8 are read as U+FFFD. Fails with "unexpected reply {header}" for any other header.
Result<ServerStatus> parse_reply(std::string_view text, std::uint32_t ping);

}  // namespace zenthor
