#include "core/game/cod4x_installer.hpp"

#include <system_error>

#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

Result<platform::ChildProcess> run_installer(const std::filesystem::path& installer,
                                             const std::filesystem::path& game_dir) {
  // Run through Wine, the installer installs into the prefix the game runs in, where the
  // detection looks.
  const auto prefix = platform::wine_prefix_for(game_dir);
  if (auto direct = platform::start_process(platform::ProcessSpec{
          .program = installer, .args = {}, .working_dir = std::nullopt, .wine_prefix = prefix})) {
    return std::move(*direct);
  }
  auto through_shell = platform::start_elevated_and_wait(installer, prefix);
  if (through_shell) return std::move(*through_shell);
  Error error = Error::system(through_shell.error());
  // Without Wine, say so rather than leave a bare "No such file or directory".
  std::error_code ignored;
  if (!platform::can_run_windows_programs() && std::filesystem::exists(installer, ignored)) {
    error = Error("neither wine nor wine64 was found to run this Windows program",
                  through_shell.error());
  }
  return fail(std::move(error).context("start " + platform::path_to_utf8(installer)));
}

}  // namespace zenthor
