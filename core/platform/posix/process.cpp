/*
 * Starts, watches and releases child processes. ProcessSpec gives the program, its arguments, a
 * working folder and a wine prefix. spawn builds the environment and argument arrays and resets
 * the child's signal state before posix_spawn. A file that will not run and begins with "MZ" is
 * started again under wine. ChildProcess keeps the pid: try_wait or release clears it once the
 * process is reaped or handed to a detached reaper thread.
 */
#include "core/platform/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <thread>
#include <utility>

#include <sys/wait.h>

extern char** environ;

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

// A death by signal is reported as this base plus the signal number, so SIGKILL (9) gives
// 0x80000009; normal exit codes, 0 to 255, never reach it.
constexpr std::uint32_t kSignalDeathBase = 0x80000000u;

// A Windows program: the file begins with the DOS header's "MZ".
bool is_windows_program(const fs::path& program) {
  std::ifstream in(program, std::ios::binary);
  char magic[2] = {};
  // A file that cannot be opened or has fewer than two bytes reads as false.
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// This process's environment with WINEPREFIX set to `prefix` (kept as it is without one).
std::vector<std::string> environment_with_prefix(const std::optional<fs::path>& prefix) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // An existing WINEPREFIX is dropped only when a new one is given, so the child sees exactly
    // one.
    if (prefix && text.starts_with("WINEPREFIX=")) continue;
    entries.emplace_back(text);
  }
  if (prefix) entries.push_back("WINEPREFIX=" + prefix->string());
  return entries;
}

// Spawns `argv[0]`-style argument lists; `search_path` looks the program up in PATH.
int spawn(const std::string& program, const std::vector<std::string>& args,
          const std::optional<fs::path>& working_dir, bool search_path, pid_t& pid,
          const std::optional<fs::path>& wine_prefix = std::nullopt) {
  // The strings in `environment` and `args` own the text that envp and argv point into, so they
  // must outlive the spawn call below.
  std::vector<std::string> environment = environment_with_prefix(wine_prefix);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // posix_spawn takes non-const pointers but does not write through them.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());

  // The child starts with no blocked signals and default handling, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // A signal ignored here would stay ignored in the child across exec, so SIGPIPE is reset to
  // default; without this, a child writing to a closed pipe would get errors instead of dying.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // posix_spawnp searches PATH for a bare name, posix_spawn runs the path as given; both return an
  // error number instead of setting errno.
  int rc = search_path
               ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
               : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// The first of `names` that is an executable file in one of PATH's folders.
std::optional<fs::path> find_in_path(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  // Names form the outer loop, so "wine" in any folder of PATH wins over "wine64" in an earlier
  // folder.
  for (const char* name : names) {
    std::string_view rest(path);
    // Empty entries, as in "a::b" or a trailing colon, are skipped rather than read as the current
    // folder.
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) {
        fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

// Waits for a process we no longer watch, on a thread of its own, so it leaves no zombie.
void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    // Retried only on EINTR; any other failure, or the child's exit, ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::expected<std::optional<std::uint32_t>, std::error_code> ChildProcess::try_wait() {
  // A pid of 0 means already reaped or released, so later calls report no child instead of waiting
  // on a pid the system may have reused.
  if (pid_ <= 0) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  int status = 0;
  pid_t rc;
  do {
    rc = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  // WNOHANG makes waitpid return 0 at once while the child still runs.
  if (rc == 0) return std::optional<std::uint32_t>();
  if (WIFEXITED(status)) {
    pid_ = 0;
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    pid_ = 0;
    return std::optional<std::uint32_t>(kSignalDeathBase +
                                        static_cast<std::uint32_t>(WTERMSIG(status)));
  }
  return std::optional<std::uint32_t>();  // stopped or continued: still there
}

void ChildProcess::release() {
  // Reaping is handed to a background thread so the child leaves no zombie; clearing pid_ stops
  // try_wait from waiting on it too.
  if (pid_ > 0) reap_in_background(static_cast<pid_t>(pid_));
  pid_ = 0;
}

std::expected<ChildProcess, std::error_code> start_process(const ProcessSpec& spec) {
  std::error_code ec;
  // Made absolute first because the working-folder change happens in the child before exec; a
  // relative path would otherwise be resolved from the new folder.
  fs::path program = fs::absolute(spec.program, ec);
  if (ec) return std::unexpected(ec);

  std::vector<std::string> args{program.string()};
  args.insert(args.end(), spec.args.begin(), spec.args.end());
  pid_t pid = 0;
  int rc = spawn(program.string(), args, spec.working_dir, false, pid);
  // EACCES or ENOEXEC with an "MZ" start means a Windows program; it is retried as "wine <absolute
  // path> args…", looking wine up in PATH, and only this retry gets the wine prefix.
  if ((rc == EACCES || rc == ENOEXEC) && is_windows_program(program)) {
    args.insert(args.begin(), "wine");
    rc = spawn("wine", args, spec.working_dir, true, pid, spec.wine_prefix);
  }
  if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
  return ChildProcess(pid);
}

bool can_run_windows_programs() { return find_in_path({"wine", "wine64"}).has_value(); }

std::expected<ChildProcess, std::error_code> start_elevated_and_wait(
    const fs::path& program, const std::optional<fs::path>& wine_prefix) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(program, ec);
  if (ec) return std::unexpected(ec);
  // wine's full path is looked up here and then spawned without a PATH search.
  const auto wine = find_in_path({"wine", "wine64"});
  if (!wine) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  // Wine's start takes the path as one argument and converts it itself: no command interpreter
  // reads it.
  const std::vector<std::string> args{wine->string(), "start", "/wait", "/unix", absolute.string()};
  pid_t pid = 0;
  const int rc = spawn(wine->string(), args, std::nullopt, false, pid, wine_prefix);
  if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
  // The child returned is wine's own process, not the program it starts.
  return ChildProcess(pid);
}

}  // namespace zenthor::platform
