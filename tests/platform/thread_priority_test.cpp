#include "core/platform/thread_priority.hpp"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace zenthor::platform {
namespace {

#ifdef _WIN32
// The calling thread's priority; lowering it one notch is THREAD_PRIORITY_BELOW_NORMAL.
int own_priority() { return ::GetThreadPriority(::GetCurrentThread()); }
int lowered(int before) { return std::max(before - 1, int{THREAD_PRIORITY_LOWEST}); }
#else
// The calling thread's nice value; lowering it adds 5, up to the ceiling of 19.
int own_priority() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }
int lowered(int before) { return std::min(before + 5, 19); }
#endif

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
  const int main_before = own_priority();
  int before = 0;
  int after = 0;
  std::thread worker([&] {
    before = own_priority();
    lower_thread_priority();
    after = own_priority();
  });
  worker.join();
  EXPECT_EQ(after, lowered(before));
  EXPECT_EQ(own_priority(), main_before) << "the GUI thread keeps its priority";
}

// Windows starts every thread at normal priority: a lowered thread hands its priority on.
TEST(ThreadPriority, AThreadTakesThePriorityItIsHanded) {
  int lowered_to = 0;
  int handed_on = 0;
  std::thread worker([&] {
    lower_thread_priority();
    lowered_to = own_priority();
    const ThreadPriority priority = current_thread_priority();
    EXPECT_EQ(priority.native, lowered_to);
    std::thread helper([&] {
      set_thread_priority(priority);
      handed_on = own_priority();
    });
    helper.join();
  });
  worker.join();
  EXPECT_NE(lowered_to, own_priority()) << "the worker was lowered";
  EXPECT_EQ(handed_on, lowered_to);
}

}  // namespace
}  // namespace zenthor::platform
