#include "core/platform/thread_priority.hpp"

#include <unistd.h>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>

namespace zenthor::platform {

void lower_thread_priority() {
  // On Linux the nice value belongs to the thread named by its id, not to the whole process.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, current + 5);
}

}  // namespace zenthor::platform
