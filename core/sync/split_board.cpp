#include "core/sync/split_board.hpp"

namespace zenthor {

SplitBoard::OwnerSeat SplitBoard::seat_owner() {
  std::lock_guard lock(mutex_);
  ++owners_;
  return OwnerSeat(this);
}

SplitBoard::OwnerSeat::~OwnerSeat() {
  if (board_ == nullptr) return;
  {
    std::lock_guard lock(board_->mutex_);
    --board_->owners_;
  }
  board_->changed_.notify_all();
}

SplitBoard::Listing SplitBoard::list(std::shared_ptr<SharedRanges> file) {
  const SharedRanges* listed = file.get();
  {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
  }
  changed_.notify_all();
  return Listing(this, listed);
}

SplitBoard::Listing::~Listing() {
  if (board_ == nullptr) return;
  std::lock_guard lock(board_->mutex_);
  std::erase_if(board_->files_, [&](const auto& held) { return held.get() == file_; });
}

std::optional<SplitBoard::HelperWork> SplitBoard::pick() {
  std::vector<std::shared_ptr<SharedRanges>> files;
  {
    std::lock_guard lock(mutex_);
    files = files_;
  }
  for (auto& file : files) {
    auto seat = HelperSeat::take(file);
    if (!seat) continue;
    // Cut now rather than once the helper's mirror answers: by then the range may have run
    // into the cut, and only a cut past every request in flight keeps their connections.
    if (auto index = file->lock()->take_or_cut()) {
      return HelperWork{.seat = std::move(*seat), .range = HeldRange(*file, *index)};
    }
  }
  return std::nullopt;
}

bool SplitBoard::wait_for_work(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (owners_ == 0) return false;
  changed_.wait_for(lock, wait);
  return owners_ > 0;
}

}  // namespace zenthor
