#include "core/sync/download_sink.hpp"

#include "core/platform/handle_errors.hpp"

namespace zenthor {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{150};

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

Status DownloadSink::open(platform::FileOpen mode, std::uint64_t start) {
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
  return {};
}

Status DownloadSink::accept(std::string_view block) {
  if (auto ec = file_->write_all(block)) return fail(Error::system(ec));
  count_ += block.size();
  if (count_ > job_.size) {
    return fail(job_.path +
                " is larger than the file list says (the server's files changed, the host needs "
                "to rebuild the file list)");
  }
  auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ >= kProgressInterval) {
    report_progress();
    last_progress_ = now;
  }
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

void DownloadSink::report_progress() {
  context_.events.send(DownloadEvent{DownloadEvent::Progress{job_.path, count_}});
}

}  // namespace zenthor
