#include "core/platform/thread_priority.hpp"

#include <windows.h>

namespace zenthor::platform {

void lower_thread_priority() {
  (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace zenthor::platform
