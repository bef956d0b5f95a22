/*
 * Tests for log_line, which appends a line of Unix seconds, a space and the message to
 * launcher.log in the data folder. Each test first creates a TempProfile so that folder lies under
 * a throwaway root, then reads the file back and checks whole lines with full-match regexes.
 */
#include "core/foundation/log.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "tests/support/full_regex.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::read_file_text;
using test::TempProfile;
using test::write_file;

// Read just before and just after logging, to bracket the timestamp at the start of the line.
long long unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// getline drops each newline, so a text ending in one yields no extra empty entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogLine, FirstLineCreatesTheDataFolderAndOneLineLog) {
  TempProfile profile;
  ASSERT_FALSE(fs::exists(profile.data_dir()));

  const long long before = unix_seconds();
  log_line("launcher v0.3.6 started");
  const long long after = unix_seconds();

  const std::string text = read_file_text(profile.data_dir() / "launcher.log");
  ASSERT_THAT(text, test::MatchesFully("[0-9]+ launcher v0\\.3\\.6 started\n"));
  // stoll stops at the space and returns the leading seconds.
  const long long seconds = std::stoll(text);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

TEST(LogLine, AppendsAndNeverTruncates) {
  TempProfile profile;
  // Content already in the file must survive the first call, and an empty message still gets a
  // timestamp and a space.
  write_file(profile.data_dir() / "launcher.log", "1 earlier run\n");
  log_line("second");
  log_line("");
  const auto lines = lines_of(read_file_text(profile.data_dir() / "launcher.log"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1 earlier run");
  EXPECT_THAT(lines[1], test::MatchesFully("[0-9]+ second"));
  EXPECT_THAT(lines[2], test::MatchesFully("[0-9]+ "));
}

TEST(LogLine, AppendsWhileAnotherProgramHoldsTheFileOpen) {
  TempProfile profile;
  const fs::path log = profile.data_dir() / "launcher.log";
  log_line("one");
  // A second handle, opened for reading and writing, stays open while the next line is logged.
  std::fstream other(log, std::ios::in | std::ios::out);
  ASSERT_TRUE(other.is_open());
  log_line("two");
  EXPECT_EQ(lines_of(read_file_text(log)).size(), 2u);
}

TEST(LogLine, LinesStayWholeWhenManyThreadsLogAtOnce) {
  TempProfile profile;
  constexpr int kThreads = 8;
  constexpr int kLines = 250;
  // Long lines make torn writes likely if a line took more than one write.
  const std::string padding(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &padding] {
      for (int i = 0; i < kLines; ++i) {
        log_line("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + padding);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const std::string text = read_file_text(profile.data_dir() / "launcher.log");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::set<std::string> seen;
  for (const auto& line : lines_of(text)) {
    ASSERT_THAT(line, test::MatchesFully("[0-9]+ thread [0-9]+ line [0-9]+ x+")) << line;
    EXPECT_TRUE(line.ends_with(" " + padding)) << line;
    // With the timestamp dropped, each line is unique to one thread and index, so 8 × 250 = 2000
    // distinct entries show that no line was lost or merged.
    seen.insert(line.substr(line.find(' ') + 1));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(LogLine, DataFolderThatCannotBeCreatedLosesTheLineSilently) {
  TempProfile profile;
  const fs::path blocker = profile.root() / "blocker";
  write_file(blocker, "a file, not a folder");
  // A plain file set as the local app data root leaves nowhere to create the data folder.
  profile.set_local_app_data(blocker);

  log_line("lost");  // must neither throw nor crash

  EXPECT_EQ(read_file_text(blocker), "a file, not a folder");
  EXPECT_FALSE(fs::exists(AppPaths::log_file()));
}

// Texts from outside can neither split a log line nor drive a terminal that shows the log.
TEST(LogLine, ControlCharactersAreEscapedOnOneLine) {
  TempProfile profile;
  log_line("GET /a\n1 forged line\x1b[2J\xc2\x9b");
  const std::string text = read_file_text(profile.data_dir() / "launcher.log");
  ASSERT_THAT(text, test::MatchesFully("[0-9]+ GET /a\\\\x0a1 forged line\\\\x1b\\[2J\\\\u009b\n"))
      << text;
}

}  // namespace
}  // namespace zenthor
