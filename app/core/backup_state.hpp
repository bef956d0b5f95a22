#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/maintenance/backup_event.hpp"
#include "core/sync/rate_window.hpp"

namespace zenthor {

// The game folder backup as the settings screen shows it. The backup job's event channel joins
// the running state with the backup itself.
struct BackupState {
  struct Idle {};
  struct Running {
    Receiver<BackupEvent> events;
    std::filesystem::path destination;
    CancelFlag cancel;
    std::uint64_t files_found = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t files_done = 0;
    std::uint64_t bytes_done = 0;
    std::string current_file;
    RateWindow rate;
  };
  struct Finished {
    std::filesystem::path destination;
    std::string summary;  // "Backup complete: ..."
  };
  struct Failed {
    std::string message;
  };

  std::variant<Idle, Running, Finished, Failed> value;

  bool running() const { return std::holds_alternative<Running>(value); }
};

}  // namespace zenthor
