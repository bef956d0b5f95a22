#include "core/sync/download_sink.hpp"

namespace zenthor {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{150};

}  // namespace

DownloadSink::DownloadSink(const DownloadContext& context, const FileEntry& job)
    : context_(context), job_(job) {}

Status DownloadSink::open(const std::filesystem::path& partial, platform::FileWriter::Mode mode,
                          std::uint64_t start) {
  auto writer = platform::FileWriter::open(partial, mode);
  if (!writer) return fail(Error::system(writer.error()));
  writer_.emplace(std::move(*writer));
  count_ = start;
  last_progress_ = std::chrono::steady_clock::now();
  return {};
}

Status DownloadSink::accept(std::string_view block) {
  if (auto ec = writer_->write_all(block)) return fail(Error::system(ec));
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
  if (auto ec = writer_->sync()) return fail(Error::system(ec));
  return {};
}

void DownloadSink::report_progress() {
  context_.events.send(DownloadEvent{DownloadEvent::Progress{job_.path, count_}});
}

}  // namespace zenthor
