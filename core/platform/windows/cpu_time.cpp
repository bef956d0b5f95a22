#include "core/platform/cpu_time.hpp"

#include <windows.h>

namespace zenthor::platform {

namespace {

std::chrono::milliseconds from_filetime(const FILETIME& time) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return std::chrono::milliseconds(ticks / 10'000);  // 100 ns ticks
}

}  // namespace

// The C runtime's clock() is the time since the start on Windows, not the processor's.
std::chrono::milliseconds process_cpu_time() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return std::chrono::milliseconds(0);
  }
  return from_filetime(kernel) + from_filetime(user);
}

}  // namespace zenthor::platform
