/*
 * Starts a test's child process with CreateProcessW and ends it with TerminateProcess, keeping the
 * process handle until destruction. The constructor sets the extra variables in this process only
 * around the CreateProcessW call, because the child copies the environment as it is at that
 * moment. Both kill_and_wait() and running() store the exit code in status_ and set reaped_, so
 * whichever sees the end first fixes the status, and the destructor kills only a child not yet
 * seen ending.
 */
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "core/platform/path_text.hpp"
#include "core/platform/process_info.hpp"
#include "tests/support/child_process.hpp"

namespace zenthor::test {
namespace {

// The tests' arguments are a program path and a filter: no quotes, no trailing backslashes.
std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += L' ';
    // Each argument is wrapped in double quotes with nothing escaped, so a path with spaces stays
    // one argument: "C:\a b.exe" and "--f" become "\"C:\a b.exe\" \"--f\"".
    line += L'"' + platform::path_from_utf8(arg).native() + L'"';
  }
  return line;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env) {
  // The child inherits this process's environment as it is when started: the extra variables
  // are set for the start and taken back after.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : extra_env) {
    const std::wstring wide_name = platform::path_from_utf8(name).native();
    wchar_t old[32'768];
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), old, 32'768);
    // A length of 0 means unset or empty and is saved as nullopt, so the restore below deletes the
    // variable instead of setting it.
    saved.emplace_back(wide_name, length > 0 ? std::optional<std::wstring>(old) : std::nullopt);
    ::SetEnvironmentVariableW(wide_name.c_str(), platform::path_from_utf8(value).c_str());
  }
  std::wstring line = command_line(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, hence the mutable line.data(). A null
  // environment makes the child take this process's current one, extra variables included.
  const BOOL started =
      ::CreateProcessW(platform::path_from_utf8(argv.at(0)).c_str(), line.data(), nullptr, nullptr,
                       FALSE, 0, nullptr, nullptr, &startup, &process);
  // Restored before the failure check, so a failed start also leaves the environment as it was.
  for (const auto& [name, value] : saved) {
    ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  if (!started)
    throw std::runtime_error("CreateProcess failed: " + std::to_string(::GetLastError()));
  ::CloseHandle(process.hThread);
  pid_ = static_cast<long>(process.dwProcessId);
  handle_ = process.hProcess;
}

ChildProcess::~ChildProcess() {
  if (!reaped_) kill_and_wait();
  ::CloseHandle(handle_);
}

int ChildProcess::kill_and_wait() {
  // A second call returns the status recorded the first time instead of terminating again.
  if (reaped_) return status_;
  ::TerminateProcess(handle_, 137);
  ::WaitForSingleObject(handle_, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(handle_, &code);
  status_ = static_cast<int>(code);
  reaped_ = true;
  return status_;
}

bool ChildProcess::running() {
  if (reaped_) return false;
  // A zero timeout only polls: WAIT_OBJECT_0 means the child has ended, and its exit code becomes
  // the status that kill_and_wait() later returns.
  if (::WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(handle_, &code);
    status_ = static_cast<int>(code);
    reaped_ = true;
  }
  return !reaped_;
}

std::string self_executable() { return platform::path_to_utf8(*platform::executable_path()); }

}  // namespace zenthor::test
