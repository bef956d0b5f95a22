/*
 * Assembles the policy the real launcher uses: a file name is offered when it names a program of
 * this system, a download is accepted once its program kind matches the running executable and it
 * has been made runnable, and the folder and swap come from self_update.
 */
#include "core/maintenance/self_update_policy.hpp"

#include "core/maintenance/self_update.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/program_kind.hpp"

namespace zenthor {

SelfUpdatePolicy native_self_update_policy() {
  return SelfUpdatePolicy{
      .offers = platform::is_program_name_of_this_system,
      .accepts = [](const std::filesystem::path& downloaded) -> Status {
        auto running = running_launcher();
        if (!running) return fail(std::move(running.error()));
        const std::string shown = platform::path_to_utf8(downloaded);
        // The download is compared with the running launcher's own file, so a build for another
        // system is refused before it could be swapped in.
        if (!platform::same_program_kind(downloaded, *running)) {
          return fail("the downloaded launcher is not a program for this system: " + shown);
        }
        if (auto ec = platform::make_runnable(downloaded)) {
          return fail(Error::system(ec).context("make " + shown + " executable"));
        }
        return {};
      },
      .update_folder = launcher_update_folder,
      .apply = apply_update};
}

}  // namespace zenthor
