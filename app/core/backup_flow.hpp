#pragma once

#include <chrono>
#include <filesystem>

#include "app/core/backup_state.hpp"
#include "app/core/clock.hpp"
#include "app/core/launcher_job.hpp"

namespace zenthor {

// The game folder backup the settings screen runs: the copy on its own thread, its events, and
// the result's texts.
class BackupFlow final : public LauncherJob {
 public:
  // `clock` (the copy's rate is measured on it) outlives the flow.
  explicit BackupFlow(const Clock& clock) : clock_(clock) {}

  const BackupState& state() const { return state_; }
  // Tests put the flow straight into a state.
  BackupState& state() { return state_; }

  // Copies `game` into `destination`, both already checked (validate_backup).
  void start(const std::filesystem::path& game, const std::filesystem::path& destination);
  // Takes the copy's events and measures its rate. Never waits.
  void poll();

  bool running() const override { return state_.running(); }
  // Asks the copy to stop; it ends as failed with the reason.
  void cancel() override;
  bool wait_for_end(std::chrono::milliseconds at_most) override;

 private:
  const Clock& clock_;
  BackupState state_;
  JobWake wake_;
};

}  // namespace zenthor
