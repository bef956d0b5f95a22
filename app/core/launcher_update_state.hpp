#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_event.hpp"

namespace zenthor {

// A newer launcher build announced by the file list, and how far its download got.
struct LauncherUpdateState {
  struct None {};
  struct Offered {};
  struct Downloading {
    Receiver<DownloadEvent> events;
    std::filesystem::path target;
    CancelFlag cancel;
    std::uint64_t bytes_done = 0;
  };
  struct Ready {
    std::filesystem::path path;
  };
  struct Failed {
    std::string message;
  };

  std::optional<LauncherUpdate> offer;  // kept alongside every state but None
  std::variant<None, Offered, Downloading, Ready, Failed> value;

  bool downloading() const { return std::holds_alternative<Downloading>(value); }
};

}  // namespace zenthor
