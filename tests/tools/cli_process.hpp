#pragma once

// Runs the `zenthor` executable as a child process with its output captured in files. The
// child inherits the test's environment, so a TempProfile in the test is the child's profile.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zenthor::test {

struct CliResult {
  int exit_code = -1;  // 128 + N when the child died of signal N (Linux)
  std::string out;
  std::string err;
};

class CliProcess {
 public:
  // Starts ZENTHOR_CLI_PATH with `args`; output goes to files under `output_dir`. A `wrapper`
  // (an absolute program and its arguments) is started instead, with ZENTHOR_CLI_PATH and `args`
  // after its own arguments.
  CliProcess(const std::vector<std::string>& args, const std::filesystem::path& output_dir,
             const std::vector<std::string>& wrapper = {});
  ~CliProcess();  // kills a child still running
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  std::string out() const;
  std::string err() const;
  // Polls until `ready` holds (true) or the child ended or `timeout` passed (false).
  bool wait_until(const std::function<bool()>& ready,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Linux: sends `signal` to the child.
  void send_signal(int signal);
  // Waits for the end (killing the child after `timeout`) and returns its result.
  CliResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));

 private:
  // The parts each system does its own way.
  bool reap(bool block);
  void kill_now();
  int exit_code() const;

  long pid_ = -1;
  void* handle_ = nullptr;  // Windows: the process handle
  int status_ = 0;
  bool ended_ = false;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

// Runs `zenthor args...` to its end.
CliResult run_zenthor(const std::vector<std::string>& args,
                      const std::filesystem::path& output_dir);

// Runs `zenthor args...` to its end with `folder` read-only for it (a read-only bind mount in a
// mount namespace of its own, since tests run as root); exit code 125 when no such mount can be
// made here.
CliResult run_zenthor_with_read_only(const std::filesystem::path& folder,
                                     const std::vector<std::string>& args,
                                     const std::filesystem::path& output_dir);

// Runs `zenthor args...` to its end on a pseudo-terminal of its own (under script(1)), so that
// its standard output is a terminal; `out` is what the terminal received. No argument may hold
// a single quote.
CliResult run_zenthor_on_terminal(const std::vector<std::string>& args,
                                  const std::filesystem::path& output_dir);

}  // namespace zenthor::test
