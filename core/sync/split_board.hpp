#pragma once

// The files of one download run whose ranges idle workers may take over. A worker with no whole
// file left to start looks here for a range to fetch: one given back, or half of a running one.
// It keeps looking while any worker still owns a whole file, which may yet list one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/sync/shared_ranges.hpp"

namespace zenthor {

class SplitBoard {
 public:
  // A worker that owns a whole file, from taking it off the queue to its outcome.
  class OwnerSeat {
   public:
    OwnerSeat() = default;  // no board: a run of one worker
    OwnerSeat(OwnerSeat&& other) noexcept : board_(std::exchange(other.board_, nullptr)) {}
    OwnerSeat& operator=(OwnerSeat&&) = delete;
    ~OwnerSeat();

   private:
    friend class SplitBoard;
    explicit OwnerSeat(SplitBoard* board) : board_(board) {}
    SplitBoard* board_ = nullptr;
  };
  OwnerSeat seat_owner();

  // A file whose ranges helpers may take, listed until this is dropped.
  class Listing {
   public:
    Listing(Listing&& other) noexcept
        : board_(std::exchange(other.board_, nullptr)), file_(other.file_) {}
    Listing& operator=(Listing&&) = delete;
    ~Listing();

   private:
    friend class SplitBoard;
    Listing(SplitBoard* board, const SharedRanges* file) : board_(board), file_(file) {}
    SplitBoard* board_;
    const SharedRanges* file_;
  };
  Listing list(std::shared_ptr<SharedRanges> file);

  // A helper's work: the file it sits at and the range it fetches. The range is given back
  // before the seat is left.
  struct HelperWork {
    HelperSeat seat;
    HeldRange range;
  };
  // A free range of some listed file, or the second half of one cut for it; none when no range
  // is worth taking.
  std::optional<HelperWork> pick();
  // Waits until a range may be worth taking; false once no owner is left (the helper ends).
  bool wait_for_work(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<SharedRanges>> files_;
  std::size_t owners_ = 0;
};

}  // namespace zenthor
