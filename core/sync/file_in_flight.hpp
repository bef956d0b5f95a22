#pragma once

// A file being downloaded whose ranges other workers may take over. The worker that started the
// file owns it: it fetches the first range, sends every event of the file and verifies it. A
// worker with no whole file left to start helps: it cuts the largest range still running in two
// and fetches the second half into the same partial file, at its offset. The ranges and their
// progress are kept here and, once a file is split, in the range record beside the partial file.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"
#include "core/platform/file_handle.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/range_record.hpp"

namespace zenthor {

// A range is cut only when both halves would hold at least this much.
inline constexpr std::uint64_t kMinRangeBytes = 1 << 20;

// The failure of a file whose mirror sent more bytes than the file list gives it.
Error larger_than_listed(const std::string& path);

class FileInFlight {
 public:
  FileInFlight(FileEntry job, DestinationFolder destination, std::string url);

  const FileEntry& job() const { return job_; }
  const DestinationFolder& destination() const { return destination_; }
  const std::string& url() const { return url_; }
  // Ends the helpers' transfers (even stalled ones) once the owner stops.
  const CancelFlag& helpers_stop() const { return helpers_stop_; }

  // The owner starts: the file's ranges (from the record, or a prefix of `resume` bytes and the
  // rest), with the first incomplete one taken by the owner. Returns its index.
  std::optional<std::size_t> begin(std::vector<ByteRange> ranges);

  // Where the next block of range `index` goes, and how many of `size` bytes belong there.
  struct Slot {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool past_end_of_file = false;  // the block runs past the listed size
  };
  Slot place(std::size_t index, std::size_t size);
  // Counts `length` bytes written at the range's end. False once the range is complete (it may
  // have been cut shorter meanwhile) and does not end at the end of the file, or the owner has
  // stopped.
  bool wrote(std::size_t index, std::size_t length);

  // A free incomplete range (given back, or left by a killed run), taken as it is; the owner
  // (`may_cut`) also cuts the largest running range in two and takes the second half.
  std::optional<std::size_t> take_range(bool may_cut);
  // Where a helper would cut the largest running range, if one is worth cutting. Nothing is cut
  // until the mirror has answered the helper's range request with 206 (cut_at), so that a mirror
  // that ignores ranges costs nothing but the request.
  std::optional<std::uint64_t> cut_point() const;
  // Cuts the running range that holds `from` there, if both halves are still worth it; the new
  // range from `from` on is taken by the caller.
  std::optional<std::size_t> cut_at(std::uint64_t from);
  // The fetcher of range `index` lets it go (complete, cut, refused or failed).
  void release(std::size_t index);
  // A helper starts or ends work on this file; false once the owner stops or ranges are refused.
  bool enter_helper();
  void leave_helper();
  // A mirror answered a range request with the whole file: no helper tries this file again.
  void refuse_ranges();
  // A fetcher met bytes past the listed size. The file fails even when every range completes:
  // the helper that met them cannot fail it, the owner can.
  void report_past_end();
  bool past_end() const;
  bool open_to_helpers() const;

  // The owner: waits until a range is free, all are complete or bytes past the end came, or
  // `wait` passed.
  void wait_for_change(std::chrono::milliseconds wait);
  // Every range is written, and the answer that brought the last one has ended.
  bool complete() const;
  std::uint64_t bytes_done() const;
  bool split() const;

  // The owner stops: helpers end their transfers; returns once none is left.
  void stop_helpers();

  // Writes what is on the disk now to the range record, once the file has been split. `file` is
  // any open handle of the partial file: it is flushed first, so that the record never claims a
  // byte the disk does not hold. Serialised; a failure is reported, the download goes on.
  Status checkpoint(platform::FileHandle& file, const platform::FolderHandle& folder);
  // Whether the last checkpoint is older than the interval (writers call checkpoint then).
  bool checkpoint_due() const;

 private:
  bool all_done() const;                                   // mutex_ held
  std::optional<std::size_t> largest_running() const;      // mutex_ held
  std::size_t cut(std::size_t index, std::uint64_t from);  // mutex_ held

  FileEntry job_;
  DestinationFolder destination_;
  std::string url_;
  CancelFlag helpers_stop_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ByteRange> ranges_;
  std::vector<bool> busy_;
  std::size_t helpers_ = 0;
  bool stopping_ = false;
  bool refused_ = false;
  bool past_end_ = false;
  bool split_ = false;
  std::chrono::steady_clock::time_point last_checkpoint_;

  std::mutex record_mutex_;
};

// The files of one run whose ranges can be taken over, shared by its workers.
class SplitBoard {
 public:
  void add(std::shared_ptr<FileInFlight> file);
  void remove(const FileInFlight* file);

  // A worker with no whole file to start: a free range of some file, or where to cut one, or
  // nothing when no range is worth taking now. The helper has entered the file (leave_helper()
  // when done).
  struct Pick {
    std::shared_ptr<FileInFlight> file;
    std::optional<std::size_t> index;  // a free range; none: cut at `first` once answered
    std::uint64_t first = 0;
  };
  std::optional<Pick> pick();

  // Whole files still being started or fetched by their owners.
  void owner_started();
  void owner_ended();
  // Waits until a range may be worth taking; false once no owner is left (the helper ends).
  bool wait_for_work(std::chrono::milliseconds wait);
  // Wakes the waiting helpers (a file was split, a range was given back).
  void notify();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<FileInFlight>> files_;
  std::size_t owners_ = 0;
};

}  // namespace zenthor
