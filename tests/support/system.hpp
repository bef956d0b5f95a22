#pragma once

// Which system the tests were built for, for the few cases that only make sense on one of them.
// Such a case is skipped with its reason, never left out silently:
//   ZENTHOR_LINUX_ONLY("needs a file symbolic link, which Wine reads as a plain file");

#include <gtest/gtest.h>

namespace zenthor::test {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace zenthor::test

#define ZENTHOR_LINUX_ONLY(reason)                                               \
  do {                                                                           \
    if (::zenthor::test::kOnWindows) GTEST_SKIP() << "Linux only: " << (reason); \
  } while (false)

#define ZENTHOR_WINDOWS_ONLY(reason)                                                \
  do {                                                                              \
    if (!::zenthor::test::kOnWindows) GTEST_SKIP() << "Windows only: " << (reason); \
  } while (false)
