#pragma once

// The processor time this process has used, all its threads together: on a busy machine a
// steadier figure than the time on the clock.

#include <chrono>

namespace zenthor::platform {

std::chrono::milliseconds process_cpu_time();

}  // namespace zenthor::platform
