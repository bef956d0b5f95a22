#include "core/platform/process_replace.hpp"

#include <windows.h>

#include "core/platform/process_info.hpp"
#include "core/platform/windows/command_line.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::optional<std::filesystem::path> sibling_program(std::string_view name) {
  auto self = executable_path();
  if (!self) return std::nullopt;
  return self->parent_path() / (utf8_to_wide_lenient(name) + L".exe");
}

// Windows cannot replace a process image: the program runs as this process's child with the
// same standard streams and environment, and this process ends with its exit code.
std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  for (const auto& arg : args) wide.push_back(utf8_to_wide_lenient(arg));
  std::wstring line = windows_command_line(program.native(), wide);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return last_win32_error();
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::ExitProcess(code);
}

}  // namespace zenthor::platform
