#pragma once

// The owner's end of one attempt's transfer: writes the mirror's blocks into the open partial
// file (into the owner's range when the file's ranges are shared, else one after the other),
// keeps the count against the listed size, asks the system to start writing back, sends the
// file's Progress at most every interval and watches the cancel flag.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sync/attempt_outcome.hpp"

namespace zenthor {

class FileDownload;

class DownloadSink {
 public:
  // The count starts at `start`. `own` is the owner's range of the file's shared ranges, if the
  // blocks go there.
  DownloadSink(FileDownload& file, std::uint64_t start, std::optional<std::size_t> own);

  // Writes one block. True while more is wanted; false once the owner's range is complete and a
  // helper has taken over the rest of it. Ends the attempt on a write error, on more bytes than
  // listed ("{path} is larger than the file list says ...") and on cancel ("cancelled"); the
  // block is in the partial file in the last two cases.
  AttemptStep<bool> accept(std::string_view block);

  // Progress of the whole file, at most every progress interval.
  void progress_tick();

  // The end of the data: reports the final count and flushes the file to the disk.
  AttemptStep<> finish();

 private:
  void report_progress();

  FileDownload& file_;
  std::optional<std::size_t> own_;
  std::uint64_t count_;
  std::uint64_t written_since_writeback_ = 0;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace zenthor
