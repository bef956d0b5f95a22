/*
 * Rebuilds the arguments from the UTF-16 command line as UTF-8, so characters outside the ANSI
 * code page survive. argv is used only if CommandLineToArgvW fails.
 */
#include "core/platform/program_arguments.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "core/platform/windows/wide_text.hpp"

namespace zenthor::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(wide_to_utf8_lenient(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace zenthor::platform
