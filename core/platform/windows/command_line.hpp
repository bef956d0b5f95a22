#pragma once

// A Windows command line from an argument list, quoted so that the receiving program's
// CommandLineToArgvW (and the C runtime's own parser) gives back exactly those arguments.

#include <string>
#include <string_view>
#include <vector>

namespace zenthor::platform {

// `program` as the first word (quoted when it holds a space or tab; a Windows path has no
// quote), then each argument quoted as needed.
std::wstring windows_command_line(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace zenthor::platform
