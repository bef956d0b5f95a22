/*
 * Checks the process queries against the runtime and this test's own build: executable_path must
 * be absolute and name this test program, and current_pid must equal the C runtime's id. env_var
 * must tell apart a variable set to text, one set to the empty string and one unset, each state
 * set through TempProfile.
 */
#include "core/platform/process_info.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/platform/environment.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

// The C runtime's own process id, to check the platform's against.
unsigned long runtime_pid() {
#ifdef _WIN32
  return static_cast<unsigned long>(::_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

TEST(ProcessInfo, ExecutablePathIsThisTestProgram) {
  auto exe = executable_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->is_absolute());
  // stem() drops the extension, so the same check holds for a name with or without .exe.
  EXPECT_EQ(exe->stem(), "platform_tests");
  EXPECT_EQ(current_pid(), runtime_pid());
}

TEST(Environment, SetUnsetAndEmpty) {
  test::TempProfile profile;
  profile.set_env("ZENTHOR_TEST_VARIABLE", "value with spaces");
  EXPECT_EQ(env_var("ZENTHOR_TEST_VARIABLE"), "value with spaces");
  profile.set_env("ZENTHOR_TEST_VARIABLE", "");
  EXPECT_EQ(env_var("ZENTHOR_TEST_VARIABLE"), "");
  profile.set_env("ZENTHOR_TEST_VARIABLE", std::nullopt);
  EXPECT_EQ(env_var("ZENTHOR_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace zenthor::platform
