#include "core/game/cod4x_installer.hpp"

#include <system_error>

namespace zenthor {

Result<platform::ChildProcess> run_installer(const std::filesystem::path& installer) {
  if (auto direct = platform::start_process(platform::ProcessSpec{installer, {}, std::nullopt})) {
    return std::move(*direct);
  }
  auto through_shell = platform::start_elevated_and_wait(installer);
  if (through_shell) return std::move(*through_shell);
  Error error = Error::system(through_shell.error());
#ifndef _WIN32
  // Here the shell is Wine's: say so rather than leave a bare "No such file or directory".
  std::error_code ignored;
  if (through_shell.error() == std::errc::no_such_file_or_directory &&
      std::filesystem::exists(installer, ignored)) {
    error = Error("neither wine nor wine64 was found to run this Windows program",
                  through_shell.error());
  }
#endif
  return fail(std::move(error).context("start " + installer.string()));
}

}  // namespace zenthor
