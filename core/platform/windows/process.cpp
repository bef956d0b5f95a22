#include "core/platform/process.hpp"

#include <shellapi.h>
#include <windows.h>

#include <map>
#include <mutex>
#include <utility>

#include "core/platform/windows/process_start.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

// A ChildProcess holds only its process id; the process handle that keeps the id and the exit
// code valid lives here until the child is released or seen to end.
class ProcessHandles {
 public:
  void add(long pid, HANDLE handle) {
    const std::lock_guard lock(mutex_);
    handles_[pid] = handle;
  }
  HANDLE find(long pid) {
    const std::lock_guard lock(mutex_);
    auto it = handles_.find(pid);
    return it == handles_.end() ? nullptr : it->second;
  }
  void close(long pid) {
    const std::lock_guard lock(mutex_);
    if (auto it = handles_.find(pid); it != handles_.end()) {
      ::CloseHandle(it->second);
      handles_.erase(it);
    }
  }

 private:
  std::mutex mutex_;
  std::map<long, HANDLE> handles_;
};

ProcessHandles& process_handles() {
  static ProcessHandles handles;
  return handles;
}

std::expected<ChildProcess, std::error_code> create_process(
    const std::filesystem::path& program, const std::vector<std::wstring>& args,
    const std::optional<std::filesystem::path>& working_dir, DWORD flags) {
  auto started = start_windows_process(program, args, working_dir, flags);
  if (!started) return std::unexpected(started.error());
  const long pid = static_cast<long>(started->id);
  process_handles().add(pid, started->process);
  return ChildProcess(pid);
}

}  // namespace

std::expected<std::optional<std::uint32_t>, std::error_code> ChildProcess::try_wait() {
  if (pid_ <= 0) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  HANDLE handle = process_handles().find(pid_);
  if (handle == nullptr) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  // A zero wait: the exit code alone cannot tell a running program from one that ended with
  // STILL_ACTIVE (259).
  const DWORD state = ::WaitForSingleObject(handle, 0);
  if (state == WAIT_TIMEOUT) return std::optional<std::uint32_t>();
  if (state != WAIT_OBJECT_0) return std::unexpected(last_win32_error());
  DWORD code = 0;
  if (!::GetExitCodeProcess(handle, &code)) return std::unexpected(last_win32_error());
  process_handles().close(pid_);
  pid_ = 0;
  return std::optional<std::uint32_t>(code);
}

void ChildProcess::release() {
  if (pid_ > 0) process_handles().close(pid_);
  pid_ = 0;
}

std::expected<ChildProcess, std::error_code> start_process(const ProcessSpec& spec) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::absolute(spec.program, ec);
  if (ec) return std::unexpected(ec);
  // No creation flags: the program gets this process's console and environment.
  return create_process(program, wide_args(spec.args), spec.working_dir, 0);
}

bool can_run_windows_programs() { return true; }

std::expected<ChildProcess, std::error_code> start_elevated_and_wait(
    const std::filesystem::path& program, const std::optional<std::filesystem::path>&) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
  if (ec) return std::unexpected(ec);
  // What `cmd /c start "" /wait` does in the end, without cmd reading the path: the shell
  // starts the program (asking for elevation when its manifest wants it) and hands over the
  // program's own process, which is then waited for.
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  start.lpFile = absolute.c_str();
  start.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&start)) return std::unexpected(last_win32_error());
  // The shell may hand a file to a running program instead of starting one: nothing to wait for.
  if (start.hProcess == nullptr) {
    return std::unexpected(std::make_error_code(std::errc::no_child_process));
  }
  const long pid = static_cast<long>(::GetProcessId(start.hProcess));
  process_handles().add(pid, start.hProcess);
  return ChildProcess(pid);
}

}  // namespace zenthor::platform
