#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/core/one_file_download.hpp"
#include "core/platform/held_file.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

// The CoD4x client install flow: its installer's download, the running installer, a failure.
struct Cod4xInstallState {
  struct Idle {};
  using Downloading = OneFileDownload;
  struct InstallerRunning {
    platform::ChildProcess process;
    std::optional<platform::HeldFile> file;  // the checked installer, held until it has ended
  };
  struct Failed {
    std::string message;
  };

  std::variant<Idle, Downloading, InstallerRunning, Failed> value;

  bool downloading() const { return std::holds_alternative<Downloading>(value); }
  bool installer_running() const { return std::holds_alternative<InstallerRunning>(value); }
};

}  // namespace zenthor
