/*
 * Keeps the byte ranges of one file being downloaded so that its owner and helper workers can
 * share it, and keeps the board where such files are offered to idle workers. Every range has
 * start, end and bytes done, plus a busy flag for the fetcher holding it; mutex_ guards these and
 * the flags, and changed_ wakes waiters when a range is freed, a helper leaves or a byte past the
 * end shows. begin() comes first; a helper calls enter_helper() before taking or cutting a range
 * and leave_helper() after, so stop_helpers() can wait until none is left. checkpoint() flushes
 * the file before recording what is done.
 */
#include "core/sync/file_in_flight.hpp"

#include <algorithm>

namespace zenthor {

namespace {

constexpr std::chrono::milliseconds kCheckpointInterval{1000};

// Cuts always fall at or after start + done, and wrote() clamps done, so this does not wrap.
std::uint64_t remaining(const ByteRange& range) { return range.end - range.start - range.done; }

}  // namespace

Error larger_than_listed(const std::string& path) {
  return Error(path +
               " is larger than the file list says (the server's files changed, the host needs to "
               "rebuild the file list)");
}

FileInFlight::FileInFlight(FileEntry job, DestinationFolder destination, std::string url)
    : job_(std::move(job)), destination_(std::move(destination)), url_(std::move(url)) {}

// Marks the file split when more than one range still has bytes left, and hands the owner the
// first such range, already busy. Example: [0,100) all done and [100,200) untouched give split_
// false and index 1; nothing left gives nullopt.
std::optional<std::size_t> FileInFlight::begin(std::vector<ByteRange> ranges) {
  std::lock_guard lock(mutex_);
  ranges_ = std::move(ranges);
  busy_.assign(ranges_.size(), false);
  split_ = std::count_if(ranges_.begin(), ranges_.end(),
                         [](const ByteRange& range) { return remaining(range) > 0; }) > 1;
  last_checkpoint_ = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (remaining(ranges_[i]) > 0) {
      busy_[i] = true;
      return i;
    }
  }
  return std::nullopt;
}

// Example: range [0,1000) with 900 done, a 200-byte block, listed size 1000: offset 900,
// past_end_of_file true, length cut to 100. pick() passes size 0 only to learn the offset.
FileInFlight::Slot FileInFlight::place(std::size_t index, std::size_t size) {
  std::lock_guard lock(mutex_);
  const ByteRange& range = ranges_[index];
  Slot slot{.offset = range.start + range.done, .length = size, .past_end_of_file = false};
  if (slot.offset + size > job_.size) slot.past_end_of_file = true;
  if (slot.offset + size > range.end) {
    slot.length = static_cast<std::size_t>(range.end > slot.offset ? range.end - slot.offset : 0);
  }
  return slot;
}

// The result tells the fetcher whether to go on; stopping_ ends every fetcher at its next block.
bool FileInFlight::wrote(std::size_t index, std::size_t length) {
  std::lock_guard lock(mutex_);
  ByteRange& range = ranges_[index];
  range.done = std::min(range.done + length, range.end - range.start);
  // A range that reaches the end of the file takes every byte the mirror sends, so that one more
  // than listed shows (place() reports it).
  return !stopping_ && (remaining(range) > 0 || range.end == job_.size);
}

// The caller holds mutex_. Only busy ranges count, and one with less than twice kMinRangeBytes
// left is not offered, so each half keeps at least kMinRangeBytes.
std::optional<std::size_t> FileInFlight::largest_running() const {
  std::optional<std::size_t> largest;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (busy_[i] && (!largest || remaining(ranges_[i]) > remaining(ranges_[*largest]))) largest = i;
  }
  if (!largest || remaining(ranges_[*largest]) < 2 * kMinRangeBytes) return std::nullopt;
  return largest;
}

// The caller holds mutex_. The new second half starts busy because the caller fetches it.
std::size_t FileInFlight::cut(std::size_t index, std::uint64_t from) {
  ByteRange second{.start = from, .end = ranges_[index].end, .done = 0};
  ranges_[index].end = from;
  // Appended, so that the indices the fetchers hold stay valid.
  ranges_.push_back(second);
  busy_.push_back(true);
  split_ = true;
  return ranges_.size() - 1;
}

// Free unfinished ranges go first; only then, if allowed, the largest running one is halved.
// Example: [0,1000) with 200 done has 800 left, so it is cut at 600 and [600,1000) is returned.
std::optional<std::size_t> FileInFlight::take_range(bool may_cut) {
  std::lock_guard lock(mutex_);
  if (stopping_) return std::nullopt;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (!busy_[i] && remaining(ranges_[i]) > 0) {
      busy_[i] = true;
      return i;
    }
  }
  if (!may_cut || refused_) return std::nullopt;
  auto largest = largest_running();
  if (!largest) return std::nullopt;
  const ByteRange& range = ranges_[*largest];
  return cut(*largest, range.start + range.done + remaining(range) / 2);
}

// The same halfway point as take_range(), without cutting; the range may move on before cut_at()
// is called, so cut_at() checks it again.
std::optional<std::uint64_t> FileInFlight::cut_point() const {
  std::lock_guard lock(mutex_);
  if (stopping_ || refused_) return std::nullopt;
  auto largest = largest_running();
  if (!largest) return std::nullopt;
  const ByteRange& range = ranges_[*largest];
  return range.start + range.done + remaining(range) / 2;
}

// Takes the first busy range where `from` leaves at least kMinRangeBytes unwritten before it and
// at least kMinRangeBytes after it.
std::optional<std::size_t> FileInFlight::cut_at(std::uint64_t from) {
  std::lock_guard lock(mutex_);
  if (stopping_) return std::nullopt;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const ByteRange& range = ranges_[i];
    if (busy_[i] && range.start + range.done + kMinRangeBytes <= from &&
        from + kMinRangeBytes <= range.end) {
      return cut(i, from);
    }
  }
  return std::nullopt;
}

void FileInFlight::release(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    busy_[index] = false;
  }
  // Notified after the lock is dropped, so a woken waiter can take mutex_ at once.
  changed_.notify_all();
}

bool FileInFlight::enter_helper() {
  std::lock_guard lock(mutex_);
  // Counted so that stop_helpers() can wait for this helper to leave.
  if (stopping_ || refused_) return false;
  ++helpers_;
  return true;
}

void FileInFlight::leave_helper() {
  {
    std::lock_guard lock(mutex_);
    --helpers_;
  }
  changed_.notify_all();
}

void FileInFlight::refuse_ranges() {
  std::lock_guard lock(mutex_);
  refused_ = true;
}

void FileInFlight::report_past_end() {
  {
    std::lock_guard lock(mutex_);
    past_end_ = true;
  }
  changed_.notify_all();
}

bool FileInFlight::past_end() const {
  std::lock_guard lock(mutex_);
  return past_end_;
}

bool FileInFlight::open_to_helpers() const {
  std::lock_guard lock(mutex_);
  return !stopping_ && !refused_;
}

// The caller holds mutex_.
bool FileInFlight::all_done() const {
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (remaining(ranges_[i]) > 0) return false;
    // The last range is done once its answer ended: a byte past the listed size may follow.
    if (busy_[i] && ranges_[i].end == job_.size) return false;
  }
  return true;
}

// Returns early when a free range has bytes left, a byte past the end arrived, or all is done;
// otherwise after `wait`.
void FileInFlight::wait_for_change(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] {
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      if (!busy_[i] && remaining(ranges_[i]) > 0) return true;
    }
    return past_end_ || all_done();
  });
}

bool FileInFlight::complete() const {
  std::lock_guard lock(mutex_);
  return all_done();
}

std::uint64_t FileInFlight::bytes_done() const {
  std::lock_guard lock(mutex_);
  std::uint64_t total = 0;
  for (const ByteRange& range : ranges_) total += range.done;
  return total;
}

bool FileInFlight::split() const {
  std::lock_guard lock(mutex_);
  return split_;
}

// Once stopping_ is set, no helper enters and wrote() stops every fetcher; the cancel ends running
// requests, and the wait lasts until the last helper has left.
void FileInFlight::stop_helpers() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  helpers_stop_.cancel();
  changed_.wait(lock, [&] { return helpers_ == 0; });
}

// Only a split file keeps a record, written at most once per kCheckpointInterval.
bool FileInFlight::checkpoint_due() const {
  std::lock_guard lock(mutex_);
  return split_ && std::chrono::steady_clock::now() - last_checkpoint_ >= kCheckpointInterval;
}

// record_mutex_ keeps two checkpoints from writing the record at once; the snapshot drops empty
// ranges and is sorted by start.
Status FileInFlight::checkpoint(platform::FileHandle& file, const platform::FolderHandle& folder) {
  std::lock_guard record(record_mutex_);
  std::vector<ByteRange> snapshot;
  {
    std::lock_guard lock(mutex_);
    if (!split_) return {};
    snapshot = ranges_;
    std::erase_if(snapshot, [](const ByteRange& range) { return range.end == range.start; });
    std::sort(snapshot.begin(), snapshot.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    last_checkpoint_ = std::chrono::steady_clock::now();
  }
  // Every byte counted in the snapshot was written before it was taken; the flush puts them on
  // the disk before the record says so.
  if (auto ec = file.sync()) return fail(Error::system(ec).context("flush the partial file"));
  return write_range_record(folder, destination_.partial_name(), snapshot);
}

void SplitBoard::add(std::shared_ptr<FileInFlight> file) {
  {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
  }
  changed_.notify_all();
}

void SplitBoard::remove(const FileInFlight* file) {
  std::lock_guard lock(mutex_);
  std::erase_if(files_, [&](const auto& held) { return held.get() == file; });
}

// Copies the list so that no file's lock is taken while the board's is held. A Pick with an index
// is a free range to fetch; one without is a proposed cut point, to be confirmed with cut_at(). A
// file with neither is left again at once.
std::optional<SplitBoard::Pick> SplitBoard::pick() {
  std::vector<std::shared_ptr<FileInFlight>> files;
  {
    std::lock_guard lock(mutex_);
    files = files_;
  }
  for (auto& file : files) {
    if (!file->enter_helper()) continue;
    if (auto index = file->take_range(/*may_cut=*/false)) {
      return Pick{.file = file, .index = index, .first = file->place(*index, 0).offset};
    }
    if (auto from = file->cut_point())
      return Pick{.file = file, .index = std::nullopt, .first = *from};
    file->leave_helper();
  }
  return std::nullopt;
}

void SplitBoard::owner_started() {
  std::lock_guard lock(mutex_);
  ++owners_;
}

void SplitBoard::owner_ended() {
  {
    std::lock_guard lock(mutex_);
    --owners_;
  }
  changed_.notify_all();
}

// False once no owner is running, which tells a waiting worker that no more work can come.
bool SplitBoard::wait_for_work(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (owners_ == 0) return false;
  changed_.wait_for(lock, wait);
  return owners_ > 0;
}

void SplitBoard::notify() { changed_.notify_all(); }

}  // namespace zenthor
