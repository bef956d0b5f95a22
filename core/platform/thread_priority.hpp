#pragma once

namespace zenthor::platform {

// Lowers the calling thread's scheduling priority one notch below normal, so that long
// background work (hashing every file) leaves the window responsive. On Windows the thread runs
// at THREAD_PRIORITY_BELOW_NORMAL; on Linux the thread's nice value is raised by 5. Failures are
// ignored: the work runs at normal priority then.
void lower_thread_priority();

}  // namespace zenthor::platform
