// A launcher stand-in swaps in a new build of itself; the new build starts with "--updated"
// and its next start removes the old build.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/process.hpp"
#include "core/sync/file_hash.hpp"
#include "tests/support/process_exit.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

using test::wait_for_exit;

namespace fs = std::filesystem;

std::uint32_t run(const fs::path& program, std::vector<std::string> args) {
  auto process = platform::start_process(platform::ProcessSpec{program, std::move(args), {}, {}});
  EXPECT_TRUE(process) << program;
  return process ? wait_for_exit(*process) : 0xffffffffu;
}

TEST(SelfUpdateProcess, TheNewBuildStartsWithUpdatedAndCleansUpAfterTheOld) {
  test::TempDir dir;
  const fs::path launcher = dir.path() / "launcher";
  const fs::path downloaded = dir.path() / "launcher-update" / "launcher";
  fs::create_directories(downloaded.parent_path());
  fs::copy_file(ZENTHOR_SELF_UPDATE_STAND_IN, launcher);
  fs::copy_file(ZENTHOR_SELF_UPDATE_STAND_IN, downloaded);

  ASSERT_EQ(run(launcher, {"apply", downloaded.string(), std::to_string(fs::file_size(downloaded)),
                           file_sha256(downloaded).value()}),
            0u);

  // The new build was started at the usual path; it notes its start beside itself.
  const fs::path updated = dir.path() / "updated";
  while (!fs::exists(updated)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(test::read_file_text(updated), "started with 1 argument\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "launcher.old"));
  EXPECT_FALSE(fs::exists(downloaded.parent_path()));

  ASSERT_EQ(run(launcher, {"cleanup"}), 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "launcher.old"));
  EXPECT_TRUE(fs::is_regular_file(launcher));
}

}  // namespace
}  // namespace zenthor
