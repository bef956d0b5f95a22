/*
 * Finds the running program's own file by reading the /proc/self/exe link, and gives this
 * process's id.
 */
#include "core/platform/process_info.hpp"

#include <unistd.h>

#include <system_error>

namespace zenthor::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

unsigned long current_pid() { return static_cast<unsigned long>(::getpid()); }

}  // namespace zenthor::platform
