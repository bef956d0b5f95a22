#pragma once

// A child process for tests that need a second process to die mid-work (SIGKILL), such as a
// download interrupted by a crash. The child is killed and reaped when the object goes away.

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zenthor::test {

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv`, the current environment plus `extra_env`.
  ChildProcess(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& extra_env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends SIGKILL and waits for the end; returns the raw wait status.
  int kill_and_wait();
  // True while the child has not ended.
  bool running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// The running test executable, for re-running it as a child with a filter.
std::string self_executable();

}  // namespace zenthor::test
