#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/platform/process.hpp"
#include "core/sync/download_event.hpp"

namespace zenthor {

// The CoD4x client install flow: its installer's download, the running installer, a failure.
struct Cod4xInstallState {
  struct Idle {};
  struct Downloading {
    Receiver<DownloadEvent> events;
    std::filesystem::path target;
    CancelFlag cancel;
    std::uint64_t bytes_done = 0;
  };
  struct InstallerRunning {
    platform::ChildProcess process;
  };
  struct Failed {
    std::string message;
  };

  std::variant<Idle, Downloading, InstallerRunning, Failed> value;

  bool downloading() const { return std::holds_alternative<Downloading>(value); }
  bool installer_running() const { return std::holds_alternative<InstallerRunning>(value); }
};

}  // namespace zenthor
