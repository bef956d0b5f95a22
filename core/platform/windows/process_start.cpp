/*
 * Starts a program with CreateProcessW. The argument list is quoted into one command line by
 * windows_command_line, and the child gets this process's standard input, output and error. The
 * thread handle is closed at once, and the process handle and id go back to the caller, who must
 * close the handle.
 */
#include "core/platform/windows/process_start.hpp"

#include "core/platform/windows/command_line.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<StartedProcess, std::error_code> start_windows_process(
    const std::filesystem::path& program, const std::vector<std::wstring>& args,
    const std::optional<std::filesystem::path>& working_dir, DWORD flags) {
  std::wstring line = windows_command_line(program.native(), args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Handle inheritance is turned on so the standard handles named in STARTUPINFO reach the child.
  // A null environment passes on this process's environment, and a missing working_dir keeps this
  // process's current folder.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        working_dir ? working_dir->c_str() : nullptr, &startup, &process)) {
    return std::unexpected(last_win32_error());
  }
  ::CloseHandle(process.hThread);
  return StartedProcess{process.hProcess, process.dwProcessId};
}

std::vector<std::wstring> wide_args(const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  wide.reserve(args.size());
  for (const auto& arg : args) wide.push_back(utf8_to_wide_lenient(arg));
  return wide;
}

}  // namespace zenthor::platform
