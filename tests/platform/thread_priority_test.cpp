#include "core/platform/thread_priority.hpp"

#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace zenthor::platform {
namespace {

int own_nice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
  const int main_before = own_nice();
  int before = 0;
  int after = 0;
  std::thread worker([&] {
    before = own_nice();
    lower_thread_priority();
    after = own_nice();
  });
  worker.join();
  EXPECT_EQ(after, std::min(before + 5, 19));
  EXPECT_EQ(own_nice(), main_before) << "the GUI thread keeps its priority";
}

}  // namespace
}  // namespace zenthor::platform
