#pragma once

// The receiving end of an attempt's copy loop: writes each block to the partial file, keeps the
// byte count, refuses data beyond the listed size, rate-limits Progress and notices a cancel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"
#include "core/platform/file_writer.hpp"
#include "core/sync/download_one.hpp"

namespace zenthor {

class DownloadSink {
 public:
  DownloadSink(const DownloadContext& context, const FileEntry& job);

  // Opens the partial file; the byte count starts at `start` (the resumed part).
  // Error: the system error.
  Status open(const std::filesystem::path& partial, platform::FileWriter::Mode mode,
              std::uint64_t start);
  bool is_open() const { return writer_.has_value(); }

  // Writes one block. Errors: the system error, "{path} is larger than the file list says ...",
  // "cancelled". The block is in the partial file in the last two cases.
  Status accept(std::string_view block);

  // The end of the data: reports the final count and flushes the file to the disk.
  Status finish();

 private:
  void report_progress();

  const DownloadContext& context_;
  const FileEntry& job_;
  std::optional<platform::FileWriter> writer_;
  std::uint64_t count_ = 0;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace zenthor
