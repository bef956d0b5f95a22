// Starting and ending the `zenthor.exe` child on Windows: its output goes to files the test
// reads while it runs.

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "core/platform/path_text.hpp"
#include "core/platform/windows/command_line.hpp"
#include "tests/tools/cli_process.hpp"

namespace zenthor::test {

namespace fs = std::filesystem;

namespace {

// A handle the child inherits as one of its standard streams; others may read and write the
// file meanwhile.
HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  // The third field, TRUE, makes the handle inheritable; CreateProcessW passes it on because its
  // bInheritHandles argument is TRUE.
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + platform::path_to_utf8(path));
  }
  return handle;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const fs::path& output_dir,
                       const std::vector<std::string>& wrapper) {
  if (!wrapper.empty()) throw std::runtime_error("a wrapper program is for Linux tests only");
  // Numbered the same way as on Linux, so every child gets its own cli-N output files.
  static std::atomic<int> counter{0};
  const int n = counter++;
  out_path_ = output_dir / ("cli-" + std::to_string(n) + ".out");
  err_path_ = output_dir / ("cli-" + std::to_string(n) + ".err");

  // The program path and each argument are widened from UTF-8, then joined into the one command
  // line that CreateProcessW takes.
  const fs::path program = platform::path_from_utf8(ZENTHOR_CLI_PATH);
  std::vector<std::wstring> wide_args;
  for (const std::string& arg : args) wide_args.push_back(platform::path_from_utf8(arg).native());
  std::wstring line = platform::windows_command_line(program.native(), wide_args);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // NUL feeds an empty standard input; CREATE_ALWAYS truncates the output files at each start.
  startup.hStdInput = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable(out_path_, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable(err_path_, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // Wine on a busy machine now and then fails a start that succeeds when asked again.
  BOOL started = FALSE;
  DWORD error = 0;
  // Up to three attempts; error keeps the code from the last failure.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process);
    if (!started) error = ::GetLastError();
  }
  // The parent closes its own copies of the stream handles whether or not the start worked; a
  // started child holds its inherited copies.
  for (HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    ::CloseHandle(stream);
  }
  if (!started) {
    throw std::runtime_error("cannot start " + std::string(ZENTHOR_CLI_PATH) + " (error " +
                             std::to_string(error) + ")");
  }
  ::CloseHandle(process.hThread);
  // The process handle is kept for waiting and for termination, and is closed in the destructor.
  pid_ = static_cast<long>(process.dwProcessId);
  handle_ = process.hProcess;
}

CliProcess::~CliProcess() {
  if (!ended_) {
    kill_now();
    reap(true);
  }
  ::CloseHandle(handle_);
}

bool CliProcess::reap(bool block) {
  if (ended_) return true;
  // A zero timeout only polls. The exit code is read only once the process has signalled its end.
  if (::WaitForSingleObject(handle_, block ? INFINITE : 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(handle_, &code);
    status_ = static_cast<int>(code);
    ended_ = true;
  }
  return ended_;
}

void CliProcess::send_signal(int) { throw std::runtime_error("signals are for Linux tests only"); }

// 137 is what the Linux side reports for SIGKILL (128 + 9), so a killed child gives the same code
// on both systems.
void CliProcess::kill_now() { ::TerminateProcess(handle_, 137); }

// -1 while the child is still running.
int CliProcess::exit_code() const { return ended_ ? status_ : -1; }

}  // namespace zenthor::test
