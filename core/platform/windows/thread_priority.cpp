/*
 * Reads and sets the calling thread's Windows priority. Set failures are ignored, and a failed
 * read reports normal priority, so a saved value can always be set back.
 */
#include "core/platform/thread_priority.hpp"

#include <windows.h>

namespace zenthor::platform {

void lower_thread_priority() {
  (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

ThreadPriority current_thread_priority() {
  const int current = ::GetThreadPriority(::GetCurrentThread());
  return {current == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : current};
}

void set_thread_priority(ThreadPriority priority) {
  (void)::SetThreadPriority(::GetCurrentThread(), priority.native);
}

}  // namespace zenthor::platform
