// Starting and ending the `zenthor` child on Linux.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include <sys/wait.h>

#include "tests/tools/cli_process.hpp"

// The test's own environment, passed unchanged to the child so it sees the same profile.
extern char** environ;

namespace zenthor::test {

namespace fs = std::filesystem;

CliProcess::CliProcess(const std::vector<std::string>& args, const fs::path& output_dir,
                       const std::vector<std::string>& wrapper) {
  // Shared by every instance, so each child started in this test process gets its own pair of
  // files: cli-0, cli-1 and so on.
  static std::atomic<int> counter{0};
  const int n = counter++;
  out_path_ = output_dir / ("cli-" + std::to_string(n) + ".out");
  err_path_ = output_dir / ("cli-" + std::to_string(n) + ".err");

  // Order: the wrapper and its arguments, then the zenthor path, then args. argv[0] is therefore
  // the program actually started.
  std::vector<std::string> argv_text = wrapper;
  argv_text.push_back(ZENTHOR_CLI_PATH);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of argv_text, which must stay alive until posix_spawn returns.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Reading /dev/null keeps the child from waiting on the test's standard input. Output files are
  // truncated at each start.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child starts with default signal handling even if the test runner changed it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // When the start fails nothing runs and pid_ stays -1.
  if (rc != 0) throw std::runtime_error("cannot start " + argv_text[0]);
  pid_ = pid;
}

CliProcess::~CliProcess() {
  if (!ended_) {
    kill_now();
    reap(true);
  }
}

bool CliProcess::reap(bool block) {
  if (ended_) return true;
  // With WNOHANG a child still running gives 0 and ended_ stays false; once this pid is reported,
  // status_ holds its status.
  const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status_, block ? 0 : WNOHANG);
  if (done == static_cast<pid_t>(pid_)) ended_ = true;
  return ended_;
}

void CliProcess::send_signal(int signal) {
  if (!ended_) ::kill(static_cast<pid_t>(pid_), signal);
}

void CliProcess::kill_now() { ::kill(static_cast<pid_t>(pid_), SIGKILL); }

int CliProcess::exit_code() const {
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A child ended by SIGKILL (9) reports 137.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

CliResult run_zenthor_with_read_only(const fs::path& folder, const std::vector<std::string>& args,
                                     const fs::path& output_dir) {
  // Inside the new mount namespace from unshare, the script first makes every mount private, so
  // later changes do not reach the host. It then binds the folder onto itself and remounts that
  // bind read-only. Any failing step exits with 125; $1 is the folder, and the remaining arguments
  // are the command that exec runs.
  const std::string script =
      "folder=$1; shift; mount --make-rprivate / && mount --bind \"$folder\" \"$folder\" && "
      "mount -o remount,bind,ro \"$folder\" \"$folder\" || exit 125; exec \"$@\"";
  CliProcess process(args, output_dir,
                     {"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh", folder.string()});
  return process.wait();
}

CliResult run_zenthor_on_terminal(const std::vector<std::string>& args,
                                  const fs::path& output_dir) {
  // script runs one command line: each argument goes into it single-quoted.
  const std::string script =
      "line=; for arg; do line=\"$line '$arg'\"; done; exec /usr/bin/script -qec \"$line\" "
      "/dev/null";
  CliProcess process(args, output_dir, {"/bin/sh", "-c", script, "sh"});
  return process.wait();
}

}  // namespace zenthor::test
