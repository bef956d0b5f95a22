/*
 * Gives the process's CPU time in milliseconds, taken from std::clock().
 */
#include "core/platform/cpu_time.hpp"

#include <ctime>

namespace zenthor::platform {

std::chrono::milliseconds process_cpu_time() {
  return std::chrono::milliseconds(static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC);
}

}  // namespace zenthor::platform
