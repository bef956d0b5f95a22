#include "core/platform/process.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/stand_in_game.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

ProcessSpec spec_of(const fs::path& program, const std::vector<std::string>& args = {},
                    const std::optional<fs::path>& working_dir = std::nullopt) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.working_dir = working_dir;
  return spec;
}

test::StandInBehaviour ending_with(int exit_code, bool wait_for_release = false) {
  test::StandInBehaviour behaviour;
  behaviour.exit_code = exit_code;
  behaviour.wait_for_release = wait_for_release;
  return behaviour;
}

// Polls until the program ends, within a bound generous for a loaded machine (and Wine).
std::optional<std::uint32_t> wait_for_end(ChildProcess& child) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    auto state = child.try_wait();
    if (!state) return std::nullopt;
    if (*state) return *state;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// Every argument arrives as it was given, whatever the system's command-line rules make of
// spaces, quotes and backslashes (on Windows each is quoted for CommandLineToArgvW).
TEST(Process, ArgumentsWorkingFolderAndExitCodeArriveExactly) {
  test::TempDir dir;
  const fs::path game = dir.path() / "game folder";
  test::install_stand_in_game(game, ending_with(7));
  const std::vector<std::string> args = {
      "+connect",    "127.0.0.1:28960",      "Player Name",       "",          "say \"hi\"",
      "C:\\Games\\", "back\\\\slash\"quote", "\\\\server\\share", "tab\there", "ÄИ✓"};
  auto child = start_process(spec_of(game / "iw3mp.exe", args, game));
  ASSERT_TRUE(child) << child.error().message();
  EXPECT_TRUE(child->held());
  EXPECT_EQ(wait_for_end(*child), 7u);
  EXPECT_FALSE(child->held()) << "an ended program is no longer held";

  auto record = test::read_stand_in_record(game);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, args);
  EXPECT_TRUE(fs::equivalent(record->working_dir, game));
}

TEST(Process, ZeroWaitWhileRunningThenTheExitCode) {
  test::TempDir dir;
  test::install_stand_in_game(dir.path(), ending_with(0, /*wait_for_release=*/true));
  auto child = start_process(spec_of(dir.path() / "iw3mp.exe"));
  ASSERT_TRUE(child) << child.error().message();
  ASSERT_TRUE(test::wait_for_stand_in_record(dir.path()));
  auto running = child->try_wait();
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, std::nullopt) << "still running: no status, and no wait";
  test::release_stand_in_game(dir.path());
  EXPECT_EQ(wait_for_end(*child), 0u);
}

TEST(Process, MissingProgramIsTheSystemsError) {
  test::TempDir dir;
  auto child = start_process(spec_of(dir.path() / "absent.exe"));
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), std::errc::no_such_file_or_directory);
}

// The shell start (an installer that must run elevated) takes a path that a command interpreter
// would split or change ("&" ends a command, "^" escapes, "%" starts a variable, "(" opens a
// block) as it is, and what it returns is waited for until the program itself ends. (Wine's own
// ShellExecuteEx expands a %NAME% of a variable that is set, which Windows does only when asked
// to: no name here is one.)
TEST(Process, TheShellStartTakesAPathWithCommandCharactersAsItIs) {
#ifndef _WIN32
  ZENTHOR_WINDOWS_ONLY("Linux hands the path to Wine's start (the game tests' fake wine)");
#else
  test::TempDir dir;
  for (const char* name : {"R&D", "a^b", "(x86)", "100% sure", "%NOT_SET%", "setup & (1)^%"}) {
    SCOPED_TRACE(name);
    const fs::path folder = dir.path() / name;
    test::install_stand_in_game(folder, ending_with(5, /*wait_for_release=*/true));
    auto child = start_elevated_and_wait(folder / "iw3mp.exe");
    ASSERT_TRUE(child) << child.error().message();
    ASSERT_TRUE(test::wait_for_stand_in_record(folder)) << "the program never started";
    auto running = child->try_wait();
    ASSERT_TRUE(running);
    EXPECT_EQ(*running, std::nullopt) << "what is returned lasts as long as the program";
    test::release_stand_in_game(folder);
    EXPECT_EQ(wait_for_end(*child), 5u) << "the program's own end, not a shell's";
  }
#endif
}

}  // namespace
}  // namespace zenthor::platform
