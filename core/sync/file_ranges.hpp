#pragma once

// The ranges of one file being downloaded and what each of them is doing: how many of its bytes
// are written, whether a fetcher holds it, where it may be cut so that another fetcher takes its
// second half, and when the file is complete. A plain value without locks or I/O: whoever
// shares it between threads guards it (SharedRanges), and the range record stores it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zenthor {

// A range is cut only when both halves would hold at least this much.
inline constexpr std::uint64_t kMinRangeBytes = 1 << 20;

struct ByteRange {
  std::uint64_t start = 0;  // first byte of the range
  std::uint64_t end = 0;    // one past its last byte
  std::uint64_t done = 0;   // bytes from `start` that are written
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Whether `ranges` describe a file of `size` bytes: non-empty ranges that follow each other
// from 0 to `size`, none with more bytes done than it holds.
bool ranges_fit(const std::vector<ByteRange>& ranges, std::uint64_t size);

class FileRanges {
 public:
  // A file of `size` bytes whose first `written` bytes are on the disk (less than `size`, or 0):
  // a complete range for the written bytes, then the rest as one range, held by the caller
  // (last()). An empty file has one empty range, so that a byte sent for it still has a range
  // to show up in.
  static FileRanges contiguous(std::uint64_t size, std::uint64_t written);
  // The ranges a record lists; none when they do not fit a file of `size` bytes.
  static std::optional<FileRanges> from_record(std::uint64_t size, std::vector<ByteRange> ranges);

  // A range no fetcher holds that still misses bytes (given back, or left by an earlier run),
  // now held by the caller. Indices stay valid for the life of the value.
  std::optional<std::size_t> take_free();
  // Where the held range with the most bytes nobody has asked for yet would be cut: halfway
  // through what it misses, never before the end of the request in flight on it (a cut there
  // would end that request early and close its connection, throwing away what the mirror has
  // already sent), when both halves would hold at least kMinRangeBytes. None once cuts are
  // refused or the ranges are closed.
  std::optional<std::uint64_t> cut_point() const;
  // Cuts the held range that misses the byte `from` there, if both halves are still worth it and
  // no request in flight asks for `from`: the range may have grown past it meanwhile. The new
  // range from `from` on is held by the caller.
  std::optional<std::size_t> cut_at(std::uint64_t from);
  // The range added last: the rest of the file after contiguous(), the second half after a cut.
  std::size_t last() const { return ranges_.size() - 1; }
  // take_free(), else the second half of the largest held range, cut at cut_point().
  std::optional<std::size_t> take_or_cut();
  // The fetcher of range `index` lets it go, complete or not; what it misses is free again.
  void give_back(std::size_t index);
  // A mirror answered a range request with the whole file: no range is cut any more.
  void refuse_cuts();
  bool cuts_refused() const { return cuts_refused_; }
  // The file's owner stops: no range is taken or cut, and every fetcher is told to end.
  void close();
  bool closed() const { return closed_; }

  // Where the next `size` bytes of range `index` go, and how many of them belong there.
  struct Slot {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool past_end_of_file = false;  // the bytes run past the file's size
  };
  Slot place(std::size_t index, std::size_t size) const;
  // place(), for a request about to ask for those bytes: no cut falls inside them until the
  // range's next request.
  Slot ask(std::size_t index, std::size_t size);
  // Counts `length` bytes written at the end of range `index`. Whether the fetcher should go on:
  // false once the range is complete (it may have been cut shorter) or the ranges are closed.
  // The range at the end of the file takes every byte its mirror sends, so that one more than
  // the file holds shows (place() reports it).
  bool wrote(std::size_t index, std::size_t length);
  // A fetcher met bytes past the file's size: the file fails even when every range completes.
  void mark_past_end() { past_end_ = true; }
  bool past_end() const { return past_end_; }

  // Mirror `mirror` (an index of the run's mirrors) writes range `index` from now on: the file
  // keeps which mirror wrote each range, so that bytes from more than one show.
  void written_by(std::size_t index, std::size_t mirror);
  // The mirrors that wrote ranges of the file, each once, in the order they began.
  const std::vector<std::size_t>& writers() const { return writers_; }

  // Whether a range waits for a fetcher.
  bool has_free() const;
  // Every byte is written, and no fetcher holds the range at the end of the file any more (its
  // answer might still bring a byte past the end).
  bool complete() const;
  std::uint64_t bytes_done() const;
  // More than one range has missed bytes at once: the partial file is no longer a prefix of the
  // file, and only the record tells what is written.
  bool split() const { return split_; }
  // What the record stores: the non-empty ranges in file order, with their bytes done.
  std::vector<ByteRange> record() const;

 private:
  struct Range {
    ByteRange bytes;
    bool held = false;
    std::optional<std::size_t> writer = std::nullopt;
    std::uint64_t asked = 0;  // one past the last byte the request in flight asks for
    std::uint64_t missing() const { return bytes.end - bytes.start - bytes.done; }
    // The first byte a cut may fall on: past what is written and what is asked for.
    std::uint64_t uncommitted() const { return std::max(bytes.start + bytes.done, asked); }
  };

  FileRanges(std::uint64_t size, std::vector<ByteRange> ranges);
  std::optional<std::size_t> largest_cuttable() const;

  std::uint64_t size_ = 0;
  std::vector<Range> ranges_;
  bool split_ = false;
  bool cuts_refused_ = false;
  bool closed_ = false;
  bool past_end_ = false;
  std::vector<std::size_t> writers_;
};

}  // namespace zenthor
