/*
 * Polls try_wait every 5 ms. An error fails the test and returns 0xffffffff; an empty inner result
 * means the process is still running.
 */
#include "tests/support/process_exit.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace zenthor::test {

std::uint32_t wait_for_exit(platform::ChildProcess& process) {
  for (;;) {
    auto ended = process.try_wait();
    EXPECT_TRUE(ended.has_value()) << ended.error().message();
    if (!ended) return 0xffffffffu;
    if (*ended) return **ended;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace zenthor::test
