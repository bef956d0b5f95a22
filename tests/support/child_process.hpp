#pragma once

// A child process for tests that need a second process to die mid-work (SIGKILL on Linux,
// TerminateProcess on Windows), such as a download interrupted by a crash. The child is killed
// and reaped when the object goes away.

#include <string>
#include <utility>
#include <vector>

namespace zenthor::test {

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv`, the current environment plus `extra_env`.
  ChildProcess(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& extra_env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Kills the child and waits for its end; returns the raw wait status (on Windows the exit
  // code).
  int kill_and_wait();
  // True while the child has not ended.
  bool running();

 private:
  long pid_ = -1;
  void* handle_ = nullptr;  // Windows: the process handle
  bool reaped_ = false;
  int status_ = 0;
};

// The running test executable, for re-running it as a child with a filter.
std::string self_executable();

}  // namespace zenthor::test
