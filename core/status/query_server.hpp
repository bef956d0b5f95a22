#pragma once

#include <chrono>
#include <stop_token>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/status/server_status.hpp"

namespace zenthor {

// How long the poller waits for each of the two answers.
inline constexpr std::chrono::milliseconds kStatusQueryTimeout{1500};

// One status query of the game server at `address` ("host:port", the first resolved address
// used): "getstatus", then "getinfo" when that brings no usable answer. Each request waits at
// most `timeout` (whole milliseconds, rounded up) for one datagram; it counts only when it
// comes from the server's IP address (any port) with the reply prefix and parses.
//
// Fails with "resolve {address}: {cause}", "no address for {address}", the system's error for
// a failed bind or send, or "no reply from {address}". A stop request ends the waiting early
// with "status query stopped".
Result<ServerStatus> query_server(std::string_view address, std::chrono::nanoseconds timeout,
                                  std::stop_token stop = {});

}  // namespace zenthor
