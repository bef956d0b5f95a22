/*
 * Tracks the byte ranges of one downloading file and which fetcher holds each. A fetcher gets a
 * range from take_free(), cut_at() or take_or_cut(), calls ask() before each request and wrote()
 * after each block, and give_back() when done. Ranges are only ever appended, so the indices
 * fetchers hold stay valid. close() and refuse_cuts() stop taking and cutting, and record() gives
 * what the range record stores.
 */
#include "core/sync/file_ranges.hpp"

#include <algorithm>

namespace zenthor {

// Each range must start where the previous one ended: for size 10, {0,4,done 4},{4,10,done 2}
// fits, while a gap, an empty range or more done than the range holds does not.
bool ranges_fit(const std::vector<ByteRange>& ranges, std::uint64_t size) {
  std::uint64_t next = 0;
  for (const ByteRange& range : ranges) {
    if (range.start != next || range.end <= range.start || range.end > size ||
        range.done > range.end - range.start) {
      return false;
    }
    next = range.end;
  }
  return next == size;
}

FileRanges::FileRanges(std::uint64_t size, std::vector<ByteRange> ranges) : size_(size) {
  ranges_.reserve(ranges.size());
  for (const ByteRange& range : ranges) ranges_.push_back(Range{.bytes = range});
  // Split when two or more ranges still miss bytes.
  split_ = std::count_if(ranges_.begin(), ranges_.end(),
                         [](const Range& range) { return range.missing() > 0; }) > 1;
}

FileRanges FileRanges::contiguous(std::uint64_t size, std::uint64_t written) {
  std::vector<ByteRange> ranges;
  // Size 10 with 4 written gives {0,4,done 4} then {4,10,done 0}; size 0 leaves the single empty
  // range {0,0}.
  if (written > 0) ranges.push_back({.start = 0, .end = written, .done = written});
  ranges.push_back({.start = written, .end = size, .done = 0});
  FileRanges file(size, std::move(ranges));
  // Held, so that take_free() never hands the owner's range to another fetcher.
  file.ranges_.back().held = true;
  return file;
}

std::optional<FileRanges> FileRanges::from_record(std::uint64_t size,
                                                  std::vector<ByteRange> ranges) {
  if (!ranges_fit(ranges, size)) return std::nullopt;
  return FileRanges(size, std::move(ranges));
}

std::optional<std::size_t> FileRanges::take_free() {
  if (closed_) return std::nullopt;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (!ranges_[i].held && ranges_[i].missing() > 0) {
      ranges_[i].held = true;
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> FileRanges::largest_cuttable() const {
  std::optional<std::size_t> largest;
  // Bytes past what is written and what is asked for; on a tie the first range found is kept.
  auto open = [&](std::size_t i) { return ranges_[i].bytes.end - ranges_[i].uncommitted(); };
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (ranges_[i].held && ranges_[i].uncommitted() < ranges_[i].bytes.end &&
        (!largest || open(i) > open(*largest))) {
      largest = i;
    }
  }
  return largest;
}

std::optional<std::uint64_t> FileRanges::cut_point() const {
  if (closed_ || cuts_refused_) return std::nullopt;
  auto largest = largest_cuttable();
  if (!largest) return std::nullopt;
  const Range& range = ranges_[*largest];
  // Range {0, 8 MiB} with 2 MiB done and a request up to 3 MiB: halfway is 2 + 6/2 = 5 MiB, and
  // both halves hold at least 1 MiB, so the cut is at 5 MiB. Had the request reached 7.5 MiB, from
  // would be 7.5 MiB and the second half too small, so none.
  const std::uint64_t halfway = range.bytes.start + range.bytes.done + range.missing() / 2;
  const std::uint64_t from = std::max(halfway, range.asked);
  if (from < range.bytes.start + range.bytes.done + kMinRangeBytes ||
      from + kMinRangeBytes > range.bytes.end) {
    return std::nullopt;
  }
  return from;
}

std::optional<std::size_t> FileRanges::cut_at(std::uint64_t from) {
  if (closed_) return std::nullopt;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    ByteRange& range = ranges_[i].bytes;
    if (ranges_[i].held && range.start + range.done + kMinRangeBytes <= from &&
        from + kMinRangeBytes <= range.end && ranges_[i].asked <= from) {
      // Appended, so that the indices the fetchers hold stay valid.
      ranges_.push_back(Range{.bytes = {.start = from, .end = range.end, .done = 0}, .held = true});
      // Indexes again rather than using `range`: push_back may have moved the vector, leaving that
      // reference dangling.
      ranges_[i].bytes.end = from;
      split_ = true;
      return ranges_.size() - 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> FileRanges::take_or_cut() {
  if (auto free = take_free()) return free;
  if (auto from = cut_point()) return cut_at(*from);
  return std::nullopt;
}

void FileRanges::written_by(std::size_t index, std::size_t mirror) {
  ranges_[index].writer = mirror;
  if (std::find(writers_.begin(), writers_.end(), mirror) == writers_.end()) {
    writers_.push_back(mirror);
  }
}

void FileRanges::give_back(std::size_t index) {
  ranges_[index].held = false;
  // Reset so that the old request no longer blocks a cut.
  ranges_[index].asked = 0;
}

void FileRanges::refuse_cuts() { cuts_refused_ = true; }

void FileRanges::close() { closed_ = true; }

FileRanges::Slot FileRanges::place(std::size_t index, std::size_t size) const {
  const ByteRange& range = ranges_[index].bytes;
  Slot slot{.offset = range.start + range.done, .length = size, .past_end_of_file = false};
  // Range {0,10} with 8 done and a block of 5: the offset is 8, the length is clipped to 2, and
  // past_end_of_file is set when the file holds 10 bytes.
  if (slot.offset + size > size_) slot.past_end_of_file = true;
  if (slot.offset + size > range.end) {
    slot.length = static_cast<std::size_t>(range.end > slot.offset ? range.end - slot.offset : 0);
  }
  return slot;
}

FileRanges::Slot FileRanges::ask(std::size_t index, std::size_t size) {
  const Slot slot = place(index, size);
  ranges_[index].asked = slot.offset + slot.length;
  return slot;
}

bool FileRanges::wrote(std::size_t index, std::size_t length) {
  Range& range = ranges_[index];
  range.bytes.done = std::min(range.bytes.done + length, range.bytes.end - range.bytes.start);
  // The range ending at the file's end keeps its fetcher reading after it is full, so that extra
  // bytes reach place().
  return !closed_ && (range.missing() > 0 || range.bytes.end == size_);
}

bool FileRanges::has_free() const {
  return std::any_of(ranges_.begin(), ranges_.end(),
                     [](const Range& range) { return !range.held && range.missing() > 0; });
}

bool FileRanges::complete() const {
  return std::none_of(ranges_.begin(), ranges_.end(), [&](const Range& range) {
    // A held last range may still be answered with bytes past the end.
    return range.missing() > 0 || (range.held && range.bytes.end == size_);
  });
}

std::uint64_t FileRanges::bytes_done() const {
  std::uint64_t total = 0;
  for (const Range& range : ranges_) total += range.bytes.done;
  return total;
}

std::vector<ByteRange> FileRanges::record() const {
  std::vector<ByteRange> ranges;
  ranges.reserve(ranges_.size());
  for (const Range& range : ranges_) {
    if (range.bytes.end > range.bytes.start) ranges.push_back(range.bytes);
  }
  // Cuts append, so cutting [0,8) at 5 and then [0,5) at 2 stores [0,2),[5,8),[2,5); sorting
  // restores file order.
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  return ranges;
}

}  // namespace zenthor
