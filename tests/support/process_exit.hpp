#pragma once

// Waiting for a program a test started through the platform layer.

#include <cstdint>

#include "core/platform/process.hpp"

namespace zenthor::test {

// Waits for `process` to end and gives its exit status; a failed wait fails the test and gives
// 0xffffffff.
std::uint32_t wait_for_exit(platform::ChildProcess& process);

}  // namespace zenthor::test
