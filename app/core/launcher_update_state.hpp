#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/core/one_file_download.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// A newer launcher build announced by the file list, and how far its download got.
struct LauncherUpdateState {
  struct None {};
  struct Offered {};
  using Downloading = OneFileDownload;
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
