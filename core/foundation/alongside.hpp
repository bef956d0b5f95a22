#pragma once

// Work started beside the caller's own, for a result the caller asks for later.

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace zenthor {

// Starts `work` (copyable, taking nothing) on a thread of its own. When no thread can be had,
// the returned future does the work itself once its result is asked for, so the caller never
// needs to know which happened. The thread gets a copy: `work` is intact for that fallback.
template <typename Work>
std::future<std::invoke_result_t<Work&>> start_alongside(Work work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace zenthor
