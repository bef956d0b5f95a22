#pragma once

#include <chrono>
#include <expected>
#include <future>
#include <string>
#include <thread>

#include "core/foundation/channel.hpp"
#include "core/status/query_server.hpp"
#include "core/status/server_status.hpp"

namespace zenthor {

// One poll's outcome as the GUI thread receives it: the status, or the error's whole chain as
// text.
using PollResult = std::expected<ServerStatus, std::string>;

struct PollTiming {
  std::chrono::milliseconds interval{10'000};  // pause between the end of one query and the next
  std::chrono::milliseconds query_timeout = kStatusQueryTimeout;
};

// A thread that asks one server address for its status at once and then after every interval,
// and sends each result over `results`. It ends when a send finds nobody listening, or when the
// poller is dropped: that cuts the pause short and stops a query's waiting at once, then waits
// for the thread (a host name lookup in progress is waited out; lookups are normally quick).
class StatusPoller {
 public:
  StatusPoller(std::string address, Sender<PollResult> results, PollTiming timing = {});
  StatusPoller(const StatusPoller&) = delete;
  StatusPoller& operator=(const StatusPoller&) = delete;
  ~StatusPoller() = default;

  // Whether the thread has ended, waiting for that at most `limit`.
  bool wait_for_end(std::chrono::milliseconds limit) const;

 private:
  std::future<void> ended_;
  std::jthread thread_;  // last: stopped and joined before anything else goes
};

}  // namespace zenthor
