/*
 * Holds the parts of CliProcess that do not depend on the system: reading the captured output
 * files, polling, and the timed wait. reap, kill_now and exit_code come from the per-system files.
 */
#include "tests/tools/cli_process.hpp"

#include <thread>

#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

namespace fs = std::filesystem;

namespace {

// What the child wrote. On Windows the C runtime ends its lines with "\r\n"; the tests read
// them as "\n" on both systems.
std::string output_text(const fs::path& path) {
  std::string text = read_file_text(path);
#ifdef _WIN32
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    // Erases only the "\r", then searches again from the same position, which now holds the "\n".
    text.erase(at, 1);
  }
#endif
  return text;
}

}  // namespace

std::string CliProcess::out() const { return output_text(out_path_); }
std::string CliProcess::err() const { return output_text(err_path_); }

bool CliProcess::wait_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    // Once the child has ended, ready is asked one last time, so output written just before the
    // exit still counts.
    if (reap(false)) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

CliResult CliProcess::wait(std::chrono::milliseconds timeout) {
  // The condition never holds, so wait_until returns false both at the timeout and when the child
  // ends. ended_ tells the two apart, and only a child still running is killed and reaped.
  if (!wait_until([] { return false; }, timeout) && !ended_) {
    kill_now();
    reap(true);
  }
  CliResult result;
  result.exit_code = exit_code();
  result.out = out();
  result.err = err();
  return result;
}

CliResult run_zenthor(const std::vector<std::string>& args, const fs::path& output_dir) {
  CliProcess process(args, output_dir);
  return process.wait();
}

}  // namespace zenthor::test
