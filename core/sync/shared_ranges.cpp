/*
 * The locking behind SharedRanges and its guards. One mutex guards the ranges and the helper
 * count, and each change that may wake the owner notifies changed_ after that lock is released. A
 * second mutex serialises checkpoints, which hold the range lock only long enough to take a
 * snapshot. HelperSeat keeps the helper count that stop_helpers waits on, and HeldRange gives its
 * range back when destroyed.
 */
#include "core/sync/shared_ranges.hpp"

#include <utility>
#include <vector>

#include "core/sync/range_record.hpp"

namespace zenthor {

namespace {

// With this, checkpoint_if_due writes the record at most about once a second.
constexpr std::chrono::milliseconds kCheckpointInterval{1000};

}  // namespace

SharedRanges::SharedRanges(FileRanges ranges, std::string url, std::size_t mirror, bool pinned,
                           std::string path, std::uint64_t size, DestinationFolder destination)
    : url_(std::move(url)),
      mirror_(mirror),
      pinned_(pinned),
      path_(std::move(path)),
      size_(size),
      destination_(std::move(destination)),
      ranges_(std::move(ranges)),
      last_checkpoint_(std::chrono::steady_clock::now()) {}

void SharedRanges::give_back(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    ranges_.give_back(index);
  }
  // Notifying after the unlock lets the woken owner take the mutex at once.
  changed_.notify_all();
}

void SharedRanges::mark_past_end() {
  {
    std::lock_guard lock(mutex_);
    ranges_.mark_past_end();
  }
  changed_.notify_all();
}

void SharedRanges::wait_for_change(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait,
                    [&] { return ranges_.has_free() || ranges_.past_end() || ranges_.complete(); });
}

void SharedRanges::stop_helpers() {
  std::unique_lock lock(mutex_);
  // Once closed, HelperSeat::take refuses new seats, so the count below can only fall.
  ranges_.close();
  helpers_stop_.cancel();
  // Each HelperSeat destructor notifies, so this wait rechecks as each helper leaves.
  changed_.wait(lock, [&] { return helpers_ == 0; });
}

Status SharedRanges::checkpoint(platform::FileHandle& file, const platform::FolderHandle& folder) {
  // The lock order is the record mutex first, then mutex_.
  std::lock_guard record(record_mutex_);
  std::vector<ByteRange> snapshot;
  {
    std::lock_guard lock(mutex_);
    // A file that is not split has no record to write, which counts as success.
    if (!ranges_.split()) return {};
    snapshot = ranges_.record();
    last_checkpoint_ = std::chrono::steady_clock::now();
  }
  // Every byte counted in the snapshot was written before it was taken; the flush puts them on
  // the disk before the record says so.
  if (auto ec = file.sync()) return fail(Error::system(ec).context("flush the partial file"));
  return write_range_record(folder, destination_.partial_name(), snapshot);
}

Status SharedRanges::checkpoint_if_due(platform::FileHandle& file,
                                       const platform::FolderHandle& folder) {
  {
    std::lock_guard lock(mutex_);
    // This check runs without the record mutex; checkpoint checks the split again under both
    // locks.
    if (!ranges_.split() ||
        std::chrono::steady_clock::now() - last_checkpoint_ < kCheckpointInterval) {
      return {};
    }
  }
  return checkpoint(file, folder);
}

std::optional<HelperSeat> HelperSeat::take(std::shared_ptr<SharedRanges> file) {
  {
    std::lock_guard lock(file->mutex_);
    if (file->ranges_.closed() || file->ranges_.cuts_refused()) return std::nullopt;
    // The count rises under the same lock as the closed check, so either stop_helpers waits for
    // this seat or take sees the ranges closed.
    ++file->helpers_;
  }
  return HelperSeat(std::move(file));
}

HelperSeat::~HelperSeat() {
  if (!file_) return;  // moved from
  {
    std::lock_guard lock(file_->mutex_);
    --file_->helpers_;
  }
  // This wakes stop_helpers to recheck the helper count.
  file_->changed_.notify_all();
}

HeldRange::~HeldRange() {
  if (file_ != nullptr) file_->give_back(index_);
}

}  // namespace zenthor
