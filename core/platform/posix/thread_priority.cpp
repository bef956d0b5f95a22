#include "core/platform/thread_priority.hpp"

#include <unistd.h>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>

namespace zenthor::platform {

namespace {

// On Linux the nice value belongs to the thread named by its id, not to the whole process.
id_t this_thread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

void lower_thread_priority() {
  const id_t tid = this_thread();
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, current + 5);
}

ThreadPriority current_thread_priority() {
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, this_thread());
  return {current == -1 && errno != 0 ? 0 : current};
}

void set_thread_priority(ThreadPriority priority) {
  (void)::setpriority(PRIO_PROCESS, this_thread(), priority.native);
}

}  // namespace zenthor::platform
