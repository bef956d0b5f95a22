#pragma once

// One file's ranges while several fetchers write them at once: the worker that owns the file and
// the idle workers that help it by taking over some of its ranges. The FileRanges behind one
// lock; the owner woken when a range comes free, the file completes or a byte past its end
// came; the helpers at work counted, so that the owner can stop them and wait until they are
// gone; and the range record beside the partial file rewritten from what the ranges say.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/error.hpp"
#include "core/platform/file_handle.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/file_ranges.hpp"

namespace zenthor {

class SharedRanges {
 public:
  // `url` is where the owner fetches the file from ("{base}/{path}"), `mirror` that mirror's
  // index in the run, `path` the file list path. `pinned`: every range comes from that mirror.
  SharedRanges(FileRanges ranges, std::string url, std::size_t mirror, bool pinned,
               std::string path, std::uint64_t size, DestinationFolder destination);

  const std::string& url() const { return url_; }
  std::size_t mirror() const { return mirror_; }
  bool pinned() const { return pinned_; }
  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  const DestinationFolder& destination() const { return destination_; }

  // The ranges, locked while this lives: for a few operations of the value, never across I/O.
  class Locked {
   public:
    FileRanges* operator->() const { return &ranges_; }

   private:
    friend class SharedRanges;
    Locked(std::mutex& mutex, FileRanges& ranges) : lock_(mutex), ranges_(ranges) {}
    std::unique_lock<std::mutex> lock_;
    FileRanges& ranges_;
  };
  Locked lock() { return Locked(mutex_, ranges_); }

  // What wakes the owner goes through these: a range given back (by HeldRange), free again or
  // complete; a fetcher that met bytes past the end of the file.
  void give_back(std::size_t index);
  void mark_past_end();
  // The owner: waits until a range is free, the file is complete or a byte past its end came,
  // or `wait` passed.
  void wait_for_change(std::chrono::milliseconds wait);

  // Set once the owner stops: ends the helpers' transfers, stalled ones too.
  const CancelFlag& helpers_stop() const { return helpers_stop_; }
  // The owner stops: the ranges are closed and the helpers' transfers ended; returns once no
  // helper is left.
  void stop_helpers();

  // Writes what is on the disk now to the range record, once the file is split. `file` is any
  // open handle of the partial file: it is flushed first, so that the record never claims a byte
  // the disk does not hold. Serialised; a failure is reported, the download goes on.
  Status checkpoint(platform::FileHandle& file, const platform::FolderHandle& folder);
  // The same, when the last checkpoint is older than the interval (writers call this).
  Status checkpoint_if_due(platform::FileHandle& file, const platform::FolderHandle& folder);

 private:
  friend class HelperSeat;

  const std::string url_;
  const std::size_t mirror_;
  const bool pinned_;
  const std::string path_;
  const std::uint64_t size_;
  const DestinationFolder destination_;
  CancelFlag helpers_stop_;

  std::mutex mutex_;
  std::condition_variable changed_;
  FileRanges ranges_;
  std::size_t helpers_ = 0;
  std::chrono::steady_clock::time_point last_checkpoint_;

  std::mutex record_mutex_;
};

// A helper at work on a file, counted until dropped: the owner's stop_helpers() waits for it.
class HelperSeat {
 public:
  // None once the owner stops or the file's mirror refused a range.
  static std::optional<HelperSeat> take(std::shared_ptr<SharedRanges> file);
  HelperSeat(HelperSeat&& other) noexcept = default;
  HelperSeat& operator=(HelperSeat&&) = delete;
  ~HelperSeat();

  SharedRanges& file() const { return *file_; }

 private:
  explicit HelperSeat(std::shared_ptr<SharedRanges> file) : file_(std::move(file)) {}
  std::shared_ptr<SharedRanges> file_;
};

// A range a fetcher holds, given back when dropped.
class HeldRange {
 public:
  HeldRange(SharedRanges& file, std::size_t index) : file_(&file), index_(index) {}
  HeldRange(HeldRange&& other) noexcept
      : file_(std::exchange(other.file_, nullptr)), index_(other.index_) {}
  HeldRange& operator=(HeldRange&&) = delete;
  ~HeldRange();

  SharedRanges& file() const { return *file_; }
  std::size_t index() const { return index_; }

 private:
  SharedRanges* file_;  // none once moved from
  std::size_t index_;
};

}  // namespace zenthor
