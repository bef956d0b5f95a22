#include "core/sync/download_sink.hpp"

#include "core/sync/download_messages.hpp"
#include "core/sync/file_download.hpp"

namespace zenthor {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{150};
// How much is written before the system is asked to start putting it on the disk, so that the
// flush before the rename finds little left to write.
constexpr std::uint64_t kWritebackStep = 8u << 20;

}  // namespace

DownloadSink::DownloadSink(FileDownload& file, std::uint64_t start, std::optional<std::size_t> own)
    : file_(file), own_(own), count_(start), last_progress_(std::chrono::steady_clock::now()) {}

AttemptStep<bool> DownloadSink::accept(std::string_view block) {
  PartialFile& partial = file_.partial();
  file_.count_received(block.size());
  if (own_) {
    SharedRanges& shared = *file_.shared();
    const FileRanges::Slot slot = shared.lock()->place(*own_, block.size());
    // Bytes past the listed size stay in the partial file, as in a contiguous download.
    std::string_view bytes = slot.past_end_of_file ? block : block.substr(0, slot.length);
    if (auto ec = partial.file().write_all_at(slot.offset, bytes)) {
      return next_mirror(Error::system(ec));
    }
    count_ += block.size();
    const bool more = shared.lock()->wrote(*own_, slot.length);
    // A helper has taken over the rest of the range.
    if (!slot.past_end_of_file && !more) return false;
    if (auto recorded = shared.checkpoint_if_due(partial.file(), partial.folder()); !recorded) {
      return next_mirror(std::move(recorded.error()));
    }
  } else {
    if (auto ec = partial.file().write_all_at(count_, block)) return next_mirror(Error::system(ec));
    count_ += block.size();
  }
  written_since_writeback_ += block.size();
  if (written_since_writeback_ >= kWritebackStep) {
    partial.file().start_writeback();
    written_since_writeback_ = 0;
  }
  if (count_ > file_.job().size) return next_mirror(larger_than_listed(file_.job().path));
  progress_tick();
  // Checked after the write so that a cancel never throws away bytes already received.
  if (file_.context().cancel.is_cancelled()) return next_mirror(Error("cancelled"));
  return true;
}

AttemptStep<> DownloadSink::finish() {
  report_progress();
  // On the disk before anyone renames it into place.
  if (auto ec = file_.partial().file().sync()) return next_mirror(Error::system(ec));
  return {};
}

void DownloadSink::progress_tick() {
  auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ >= kProgressInterval) {
    report_progress();
    last_progress_ = now;
  }
}

void DownloadSink::report_progress() {
  // The bytes of every range together, whoever wrote them.
  SharedRanges* shared = file_.shared();
  const std::uint64_t bytes = shared != nullptr ? shared->lock()->bytes_done() : count_;
  file_.context().events.send(DownloadEvent{DownloadEvent::Progress{file_.job().path, bytes}});
}

}  // namespace zenthor
