#include "core/status/status_poller.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace zenthor {

namespace {

// A stopped poller ends within one receive slice; only a name lookup takes longer.
constexpr std::chrono::milliseconds kTidyEnd{200};

// Queries and sends until nobody listens or a stop is requested. The sending end goes with this
// function's return.
void poll_until_stopped(const std::stop_token& stop, const std::string& address,
                        Sender<PollResult> results, PollTiming timing) {
  std::mutex mutex;
  std::condition_variable_any pause;
  while (!stop.stop_requested()) {
    auto status = query_server(address, timing.query_timeout, stop);
    if (stop.stop_requested()) return;
    PollResult result = status ? PollResult(std::move(*status))
                               : PollResult(std::unexpect, status.error().to_string());
    if (!results.send(std::move(result))) return;

    std::unique_lock lock(mutex);
    pause.wait_for(lock, stop, timing.interval, [] { return false; });
  }
}

}  // namespace

StatusPoller::StatusPoller(std::string address, Sender<PollResult> results, PollTiming timing) {
  std::promise<void> ended;
  ended_ = ended.get_future();
  // Kept to report a thread that could not be started; the thread gets the other end.
  const Sender<PollResult> report = results;
  try {
    thread_ = std::jthread(
        [](std::stop_token stop, std::string polled, Sender<PollResult> sender, PollTiming times,
           std::promise<void> done) {
          poll_until_stopped(stop, polled, std::move(sender), times);
          done.set_value();
        },
        std::move(address), std::move(results), timing, std::move(ended));
  } catch (const std::system_error& error) {
    (void)report.send(PollResult(
        std::unexpect, Error::system(error.code()).context("start status poller").to_string()));
  }
}

StatusPoller::~StatusPoller() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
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
