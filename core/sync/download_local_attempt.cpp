#include <cstddef>
#include <string_view>
#include <vector>

#include "core/platform/file_reader.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_sink.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

Status local_attempt(const DownloadContext& context, const FileEntry& job,
                     const std::filesystem::path& folder, DownloadSink& sink) {
  const std::filesystem::path source = join_relative(folder, job.path);
  auto reader = platform::FileReader::open(source);
  if (!reader)
    return fail(Error::system(reader.error()).context("open " + platform::path_to_utf8(source)));

  context.events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, 0}});
  if (auto opened = sink.open(platform::FileOpen::Truncate, 0); !opened) {
    return opened;
  }

  std::vector<std::byte> buffer(kBufferSize);
  for (;;) {
    auto count = reader->read(buffer);
    if (!count) return fail(Error::system(count.error()).context("read from mirror"));
    if (*count == 0) return sink.finish();
    auto written =
        sink.accept(std::string_view(reinterpret_cast<const char*>(buffer.data()), *count));
    if (!written) return written;
  }
}

}  // namespace zenthor
