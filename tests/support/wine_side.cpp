/*
 * Reaches the Linux side from a program under Wine. linux_path() turns a Windows path into a Unix
 * one through Wine's own kernel32 export. run_linux_program() uses that call as its under-Wine
 * check, then starts a Linux binary through CreateProcessW and waits for it.
 */
#include "tests/support/wine_side.hpp"

#include <windows.h>

#include "core/platform/path_text.hpp"

namespace zenthor::test {

std::optional<std::string> linux_path(const std::filesystem::path& path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  // Looked up at run time because Windows' own kernel32 has no such export, so a null pointer
  // means not under Wine.
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::nullopt;  // not under Wine
  char* name = to_unix(path.c_str());
  if (name == nullptr) return std::nullopt;
  // Wine allocates the name on the process heap, so it is copied before HeapFree releases it.
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

bool run_linux_program(const std::string& program, const std::vector<std::string>& args) {
  if (!linux_path(platform::path_from_utf8(program))) return false;  // not under Wine
  // For example, "/bin/ln" becomes "Z:\bin\ln" once the loop below turns the slashes, with Z:
  // standing for the Linux root.
  std::wstring windows_image = L"Z:" + platform::path_from_utf8(program).native();
  std::string command = "\"" + program + "\"";
  for (const auto& arg : args) command += " \"" + arg + "\"";
  std::wstring line = platform::path_from_utf8(command).native();
  for (auto& c : windows_image) {
    if (c == L'/') c = L'\\';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The command line keeps the Linux spelling with each part quoted, and CreateProcessW needs it
  // writable, hence line.data().
  if (!::CreateProcessW(windows_image.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return false;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace zenthor::test
