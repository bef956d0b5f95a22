/*
 * Starts a program through posix_spawn with the parent's environment plus extra pairs, sending the
 * child's stdout to /dev/null, and owns that child until it is reaped. kill_and_wait sends SIGKILL
 * and blocks until the child is reaped. running polls without blocking and records the status once
 * the child has ended. Both set reaped_, so the pid is waited on only once, and the destructor
 * kills only a child not yet reaped.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/wait.h>

extern char** environ;

namespace zenthor::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env) {
  // The strings must outlive the spawn, because args and envp point into them.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const auto& [name, value] : extra_env) env.push_back(name + "=" + value);

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The child's own report would mix into the parent's; its stderr stays for diagnosis.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  int rc = ::posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, args.data(), envp.data());
  pid_ = pid;
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("posix_spawn failed: " + std::to_string(rc));
}

ChildProcess::~ChildProcess() {
  if (!reaped_) kill_and_wait();
}

int ChildProcess::kill_and_wait() {
  if (reaped_) return status_;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  // A wait cut short by a signal is retried, so the child is reaped before reaped_ is set.
  while (::waitpid(static_cast<pid_t>(pid_), &status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return status_;
}

bool ChildProcess::running() {
  if (reaped_) return false;
  // With WNOHANG, waitpid returns 0 while the child is still running, which leaves reaped_ false.
  pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status_, WNOHANG);
  if (done == pid_) reaped_ = true;
  return !reaped_;
}

std::string self_executable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace zenthor::test
