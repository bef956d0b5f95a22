#pragma once

// The receiving end of an attempt: the partial file, opened through the destination's folder
// handle when the mirror's data is about to arrive, and the copy loop's bookkeeping (byte count,
// the limit of the listed size, rate-limited Progress, cancel). After a completed attempt it
// hands the open file and its folder to the verification, which reads and renames exactly what
// was written.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/download_one.hpp"
#include "core/sync/file_in_flight.hpp"

namespace zenthor {

class DownloadSink {
 public:
  DownloadSink(const DownloadContext& context, const FileEntry& job,
               const DestinationFolder& destination);

  // Where a web transfer starts: the partial file's length when it is shorter than the file;
  // one as long or longer cannot be trusted and is removed. A partial file that is a link or
  // not a regular file ends the job (see fatal()).
  Result<std::uint64_t> resume_point();

  // Lets other workers take over ranges of this attempt's file (web mirrors). `recorded` are
  // the ranges of an earlier split download, or empty for a contiguous partial file.
  void share(std::shared_ptr<FileInFlight> flight, std::vector<ByteRange> recorded);
  const std::shared_ptr<FileInFlight>& flight() const { return flight_; }
  // The range open() took for this attempt's own transfer, if any.
  std::optional<std::size_t> own_range() const { return own_range_; }

  // Opens the partial file (Truncate or Append: written at offsets either way); the byte count
  // starts at `start`. A link or a non-regular file met on the way ends the job; other failures
  // fail the attempt. A shared file is then offered to the helpers.
  Status open(platform::FileOpen mode, std::uint64_t start);
  bool is_open() const { return file_.has_value(); }
  // Whether this attempt continued bytes an earlier one left.
  bool resumed() const { return resumed_; }

  // Writes one block. Errors: the system error, "{path} is larger than the file list says ...",
  // "cancelled". The block is in the partial file in the last two cases. Once a helper has taken
  // over the rest of this transfer's range, it fails with range_taken() set.
  Status accept(std::string_view block);
  bool range_taken() const { return range_taken_; }

  // Progress of the whole file, at most every progress interval.
  void progress_tick();

  // The end of the data: reports the final count and flushes the file to the disk.
  Status finish();

  // An error that no other mirror can help with: the job ends with it.
  std::optional<Error> take_fatal() { return std::exchange(fatal_, std::nullopt); }

  // After finish(): the partial file as written and the folder it was written in.
  platform::FileHandle& file() { return *file_; }
  const platform::FolderHandle& folder() const { return *folder_; }

 private:
  std::unexpected<Error> end_job(Error error);
  void report_progress();

  const DownloadContext& context_;
  const FileEntry& job_;
  const DestinationFolder& destination_;
  std::optional<platform::FolderHandle> folder_;
  std::optional<platform::FileHandle> file_;
  std::optional<Error> fatal_;
  std::shared_ptr<FileInFlight> flight_;
  std::vector<ByteRange> recorded_;
  std::optional<std::size_t> own_range_;
  bool range_taken_ = false;
  bool resumed_ = false;
  std::uint64_t count_ = 0;
  std::uint64_t written_since_writeback_ = 0;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace zenthor
