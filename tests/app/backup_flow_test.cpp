// The backup flow as a job: whoever waits for its end takes its events as a frame would.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/app_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

class BackupFlowTest : public AppFixture {};

// The backup runs as a job with no frames driving it. Right after start_backup the flow is already
// running, and wait_for_end blocks for up to sixty seconds until the job reports its end. The
// Finished state can then be read straight from the flow.
TEST_F(BackupFlowTest, ABackupCanBeWaitedForWithoutFrames) {
  write_file(game_dir_ / "main" / "iw_00.iwd", "archive");
  publish();
  save_settings();
  start();
  const fs::path destination = profile_.root() / "backups" / "cod4";
  // The destination goes into the UI buffers before start_backup. The job then copies the game
  // folder there, which is why main/iw_00.iwd is expected under profile_/backups/cod4.
  state().buffers.backup_dir = destination.string();

  app_->start_backup();
  BackupFlow& flow = app_->backup();
  ASSERT_TRUE(flow.running()) << status_text();
  ASSERT_TRUE(flow.wait_for_end(std::chrono::seconds(60)));
  EXPECT_FALSE(flow.running());
  const auto* finished = std::get_if<BackupState::Finished>(&flow.state().value);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->destination, destination);
  EXPECT_EQ(finished->summary.rfind("Backup complete: ", 0), 0u) << finished->summary;
  EXPECT_TRUE(fs::exists(destination / "main" / "iw_00.iwd"));
  EXPECT_TRUE(logged("backup " + game_dir_.string() + " -> " + destination.string()));
}

}  // namespace
}  // namespace zenthor::test
