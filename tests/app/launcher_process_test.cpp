// The launcher tried as a new user would: a throwaway HOME, a private Xvfb display, the real
// executable. The window must appear with its title, size, limits, class and icon, the start
// line must be in the log, and closing the window must end the process with code 0.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/app/x11_probe.hpp"
#include "tests/support/temp_profile.hpp"

extern char** environ;

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: sanitizer builds and a busy 2-core machine start slowly.
constexpr std::chrono::seconds kPatience{90};
constexpr const char* kTitle = "VELMORA Zenthor";

std::optional<fs::path> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process that is killed if the test ends before it does.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
  }
  // Asks politely first so that Xvfb removes its socket and lock file.
  ~Child() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGTERM);
    if (!wait_until(Clock::now() + std::chrono::seconds(10))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // The wait status once the process has ended, or nothing when it is still running at the
  // deadline.
  std::optional<int> wait_until(Clock::time_point deadline) {
    while (!status_) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = status;
        break;
      }
      if (Clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Xvfb on a display number of its own choosing (-displayfd), so parallel tests never collide.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const fs::path& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_.emplace(std::vector<std::string>{xvfb.string(), "-displayfd", std::to_string(fds[1]),
                                             "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                    std::vector<std::string>{});
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
      if (::poll(&wait, 1, 200) <= 0) continue;
      char buffer[16];
      ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, n);
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }

  const std::string& name() const { return name_; }

 private:
  std::optional<Child> server_;
  std::string name_;
};

TEST(LauncherProcess, NewUserOpensTheWindowLogsTheStartAndClosesCleanly) {
  auto xvfb = find_in_path("Xvfb");
  if (!xvfb || !find_in_path("xvfb-run")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "Mesa's uninstrumented render threads make ThreadSanitizer report inside "
                  "the driver; the window process runs in the plain and ASan builds";
#endif

  test::TempProfile profile;
  const auto deadline = Clock::now() + kPatience;

  PrivateDisplay display_server(*xvfb);
  ASSERT_FALSE(display_server.name().empty()) << "Xvfb did not start";

  Child launcher({ZENTHOR_LAUNCHER_PATH}, {"DISPLAY=" + display_server.name()});
  ASSERT_TRUE(launcher.started());

  test::X11Probe x11(display_server.name());
  ASSERT_TRUE(x11.connected());
  const auto window = x11.find_window(kTitle, deadline);
  ASSERT_TRUE(window.has_value()) << "no window named \"" << kTitle << "\" appeared";

  const auto facts = x11.facts(*window);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->width, 920);
  EXPECT_EQ(facts->height, 720);
  EXPECT_EQ(facts->min_width, 720);
  EXPECT_EQ(facts->min_height, 560);
  EXPECT_EQ(facts->instance_name, kTitle);
  EXPECT_EQ(facts->class_name, kTitle);
  EXPECT_EQ(facts->icon_width, 64);
  EXPECT_EQ(facts->icon_height, 64);
  EXPECT_EQ(facts->icon_pixels, 64u * 64u);

  EXPECT_THAT(test::read_file_text(profile.data_dir() / "launcher.log"),
              testing::MatchesRegex("[0-9]+ launcher v0\\.3\\.6 started\n"));

  x11.request_close(*window);
  auto status = launcher.wait_until(deadline);
  ASSERT_TRUE(status.has_value()) << "the launcher did not end after its window was closed";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace zenthor
