/*
 * Copies a file from a local folder laid out like the file list into the file's partial file, from
 * byte 0 and through the same sink as a web transfer, so the size limit, progress and final flush
 * are shared.
 */
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/platform/file_reader.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_sink.hpp"
#include "core/sync/file_download.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

AttemptStep<Delivered> local_transfer(FileDownload& file, const std::filesystem::path& folder) {
  const FileEntry& job = file.job();
  // A local copy is whole: ranges of an earlier download are no use to it.
  file.partial().forget_record();
  const std::filesystem::path source = join_relative(folder, job.path);
  auto reader = platform::FileReader::open(source);
  // A source that is missing or unreadable only moves on to the next mirror.
  if (!reader) {
    return next_mirror(
        Error::system(reader.error()).context("open " + platform::path_to_utf8(source)));
  }

  file.context().events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, 0}});
  // Truncate, because the copy always restarts at 0; an outcome from opening the partial file is
  // passed on unchanged.
  if (auto opened = file.partial().open(platform::FileOpen::Truncate); !opened) {
    return std::unexpected(std::move(opened.error()));
  }

  // Offset 0 and no owned range: the sink writes each block straight after the one before it.
  DownloadSink sink(file, 0, std::nullopt);
  std::vector<std::byte> buffer(kBufferSize);
  for (;;) {
    auto count = reader->read(buffer);
    if (!count) return next_mirror(Error::system(count.error()).context("read from mirror"));
    if (*count == 0) break;
    auto written =
        sink.accept(std::string_view(reinterpret_cast<const char*>(buffer.data()), *count));
    // A too-large file, a write error or a cancel in the sink ends the attempt with that outcome.
    if (!written) return std::unexpected(std::move(written.error()));
  }
  if (auto finished = sink.finish(); !finished) return std::unexpected(std::move(finished.error()));
  // Every byte came from one read of one source, so nothing is pieced.
  return Delivered{.pieced = false};
}

}  // namespace zenthor
