#pragma once

#include <chrono>
#include <expected>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/foundation/channel.hpp"
#include "core/status/query_server.hpp"
#include "core/status/server_status.hpp"

namespace zenthor {

// One poll's outcome as the GUI thread receives it: the status, or the error's whole chain as
// text.
using PollResult = std::expected<ServerStatus, std::string>;

struct StatusPollerPause;

struct PollTiming {
  std::chrono::milliseconds interval{10'000};  // pause between the end of one query and the next
  std::chrono::milliseconds query_timeout = kStatusQueryTimeout;
};

// A thread that asks one server address for its status at once and then after every interval,
// and sends each result over `results`. It ends when a send finds nobody listening, or when the
// poller is dropped: that cuts the pause short and stops a query's waiting at once. The dropping
// thread (the GUI) waits a moment for a tidy end, but never for the network: a thread still in a
// host name lookup is left to finish on its own; it owns everything it touches.
class StatusPoller {
 public:
  StatusPoller(std::string address, Sender<PollResult> results, PollTiming timing = {});
  StatusPoller(const StatusPoller&) = delete;
  StatusPoller& operator=(const StatusPoller&) = delete;
  ~StatusPoller();

  // Whether the thread has ended, waiting for that at most `limit`.
  bool wait_for_end(std::chrono::milliseconds limit) const;

 private:
  std::shared_ptr<StatusPollerPause> pause_;  // shared with the thread, which may outlive this
  std::future<void> ended_;
  std::jthread thread_;
};

}  // namespace zenthor
