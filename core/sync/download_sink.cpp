#include "core/sync/download_sink.hpp"

#include "core/platform/handle_errors.hpp"

namespace zenthor {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{150};
// How much is written before the system is asked to start putting it on the disk, so that the
// flush before the rename finds little left to write.
constexpr std::uint64_t kWritebackStep = 8u << 20;

bool ends_the_job(const std::error_code& code) {
  return platform::is_link_refused(code) || platform::is_not_regular_file(code);
}

}  // namespace

DownloadSink::DownloadSink(const DownloadContext& context, const FileEntry& job,
                           const DestinationFolder& destination)
    : context_(context), job_(job), destination_(destination) {}

std::unexpected<Error> DownloadSink::end_job(Error error) {
  fatal_ = error;
  return fail(std::move(error));
}

Result<std::uint64_t> DownloadSink::resume_point() {
  auto folder = destination_.open(/*create=*/false);
  if (!folder) return end_job(std::move(folder.error()));
  auto status = folder->status_of(destination_.partial_name());
  if (!status) return 0;  // nothing to resume; a failure to look shows when the file is opened
  if (status->kind == platform::FileKind::Link) return end_job(link_error(destination_.partial()));
  if (status->kind != platform::FileKind::Regular) {
    return end_job(handle_error(platform::not_regular_file(), destination_.partial(), ""));
  }
  if (status->size >= job_.size) {
    folder->remove_file(destination_.partial_name());  // a failure shows when the file is opened
    return 0;
  }
  return status->size;
}

void DownloadSink::share(std::shared_ptr<FileInFlight> flight, std::vector<ByteRange> recorded) {
  flight_ = std::move(flight);
  recorded_ = std::move(recorded);
}

Status DownloadSink::open(platform::FileOpen mode, std::uint64_t start) {
  // Other writers may fill later ranges of the same file: every write goes to its offset.
  if (mode == platform::FileOpen::Append) mode = platform::FileOpen::Update;
  // The folders are walked again now that data is coming: a link planted while the mirror took
  // its time is met here, not followed.
  auto folder = destination_.open(/*create=*/false);
  if (!folder) return end_job(std::move(folder.error()));
  auto file = folder->open_file(destination_.partial_name(), mode);
  if (!file) {
    Error error = handle_error(file.error(), destination_.partial(), "");
    if (ends_the_job(file.error())) return end_job(std::move(error));
    return fail(Error::system(file.error()));
  }
  folder_.emplace(std::move(*folder));
  file_.emplace(std::move(*file));
  count_ = start;
  resumed_ = start > 0;
  last_progress_ = std::chrono::steady_clock::now();
  if (flight_) {
    std::vector<ByteRange> ranges = std::move(recorded_);
    if (ranges.empty() && job_.size > 0) {
      if (start > 0) ranges.push_back({.start = 0, .end = start, .done = start});
      ranges.push_back({.start = start, .end = job_.size, .done = 0});
    }
    own_range_ = flight_->begin(std::move(ranges));
    if (context_.board) context_.board->add(flight_);
  }
  return {};
}

Status DownloadSink::accept(std::string_view block) {
  if (flight_ && own_range_) {
    FileInFlight::Slot slot = flight_->place(*own_range_, block.size());
    // Bytes past the listed size stay in the partial file, as in a contiguous download.
    std::string_view bytes = slot.past_end_of_file ? block : block.substr(0, slot.length);
    if (auto ec = file_->write_all_at(slot.offset, bytes)) {
      return fail(Error::system(ec));
    }
    count_ += block.size();
    const bool more = flight_->wrote(*own_range_, slot.length);
    if (!slot.past_end_of_file && !more) {
      range_taken_ = true;
      return fail("the rest of the range is taken over");
    }
    if (flight_->checkpoint_due()) {
      if (auto recorded = flight_->checkpoint(*file_, *folder_); !recorded) return recorded;
    }
  } else {
    if (auto ec = file_->write_all_at(count_, block)) return fail(Error::system(ec));
    count_ += block.size();
  }
  written_since_writeback_ += block.size();
  if (written_since_writeback_ >= kWritebackStep) {
    file_->start_writeback();
    written_since_writeback_ = 0;
  }
  if (count_ > job_.size) return fail(larger_than_listed(job_.path));
  progress_tick();
  // Checked after the write so that a cancel never throws away bytes already received.
  if (context_.cancel.is_cancelled()) return fail("cancelled");
  return {};
}

Status DownloadSink::finish() {
  report_progress();
  // On the disk before anyone renames it into place.
  if (auto ec = file_->sync()) return fail(Error::system(ec));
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
  std::uint64_t bytes = flight_ ? flight_->bytes_done() : count_;
  context_.events.send(DownloadEvent{DownloadEvent::Progress{job_.path, bytes}});
}

}  // namespace zenthor
