#pragma once

namespace zenthor::platform {

// Lowers the calling thread's scheduling priority one notch below normal, so that long
// background work (hashing every file) leaves the window responsive. On Windows the thread runs
// at THREAD_PRIORITY_BELOW_NORMAL; on Linux the thread's nice value is raised by 5. Failures are
// ignored: the work runs at normal priority then.
void lower_thread_priority();

// A thread's scheduling priority as the system states it, to be handed to the threads it starts
// for the same work: Linux passes a thread's nice value on to the threads it starts, Windows
// starts every thread at normal priority.
struct ThreadPriority {
  int native = 0;
};
ThreadPriority current_thread_priority();
// Gives the calling thread `priority`; failures are ignored, as above.
void set_thread_priority(ThreadPriority priority);

}  // namespace zenthor::platform
