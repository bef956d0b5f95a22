#include "core/status/status_poller.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace zenthor {

// The pause between queries, which the poller's end cuts short. A flag under a mutex rather than
// a wait on the stop token: under MinGW a thread pausing with the stop token's callback now and
// then never ended (seen under Wine).
struct StatusPollerPause {
  std::mutex mutex;
  std::condition_variable woken;
  bool ended = false;  // guarded by mutex

  // False when the poller ended during the pause.
  bool wait(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex);
    return !woken.wait_for(lock, interval, [this] { return ended; });
  }
  void end() {
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    woken.notify_all();
  }
};

namespace {

// A stopped poller ends within one receive slice; only a name lookup takes longer.
constexpr std::chrono::milliseconds kTidyEnd{200};

// Queries and sends until nobody listens or a stop is requested. The sending end goes with this
// function's return.
void poll_until_stopped(const std::stop_token& stop, const std::string& address,
                        Sender<PollResult> results, PollTiming timing,
                        StatusPollerPause& between_queries) {
  while (!stop.stop_requested()) {
    auto status = query_server(address, timing.query_timeout, stop);
    if (stop.stop_requested()) return;
    PollResult result = status ? PollResult(std::move(*status))
                               : PollResult(std::unexpect, status.error().to_string());
    if (!results.send(std::move(result))) return;
    if (!between_queries.wait(timing.interval)) return;
  }
}

}  // namespace

StatusPoller::StatusPoller(std::string address, Sender<PollResult> results, PollTiming timing)
    : pause_(std::make_shared<StatusPollerPause>()) {
  std::promise<void> ended;
  ended_ = ended.get_future();
  // Kept to report a thread that could not be started; the thread gets the other end.
  const Sender<PollResult> report = results;
  try {
    thread_ = std::jthread(
        [](std::stop_token stop, std::string polled, Sender<PollResult> sender, PollTiming times,
           std::shared_ptr<StatusPollerPause> pause, std::promise<void> done) {
          poll_until_stopped(stop, polled, std::move(sender), times, *pause);
          done.set_value();
        },
        std::move(address), std::move(results), timing, pause_, std::move(ended));
  } catch (const std::system_error& error) {
    (void)report.send(PollResult(
        std::unexpect, Error::system(error.code()).context("start status poller").to_string()));
  }
}

StatusPoller::~StatusPoller() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  pause_->end();
  if (wait_for_end(kTidyEnd)) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool StatusPoller::wait_for_end(std::chrono::milliseconds limit) const {
  return ended_.wait_for(limit) == std::future_status::ready;
}

}  // namespace zenthor
