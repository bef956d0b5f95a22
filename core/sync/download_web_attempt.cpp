#include <optional>
#include <string>
#include <system_error>

#include "core/manifest/rules.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_sink.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

// Where the transfer starts: the partial file's length when it is shorter than the file; a
// partial file as long as the file or longer cannot be trusted and is dropped.
std::uint64_t resume_point(const fs::path& partial, std::uint64_t size) {
  std::error_code ec;
  std::uint64_t existing = fs::file_size(partial, ec);
  if (ec) return 0;
  if (existing >= size) {
    fs::remove(partial, ec);  // a failure shows when the file is opened
    return 0;
  }
  return existing;
}

}  // namespace

Status web_attempt(const DownloadContext& context, HttpClient& client, const FileEntry& job,
                   std::string_view base, const fs::path& partial) {
  if (auto allowed = check_download_url(base, /*is_public=*/false, /*allow_query=*/false);
      !allowed) {
    return allowed;
  }
  const std::string url = std::string(base) + "/" + job.path;
  std::uint64_t resume = resume_point(partial, job.size);

  DownloadSink sink(context, job);
  // Why we stopped the transfer ourselves; the client only reports that it was stopped.
  std::optional<Error> stopped;
  bool answered = false;

  HttpRequest request;
  request.url = url;
  if (resume > 0) request.headers.push_back({"Range", "bytes=" + std::to_string(resume) + "-"});
  request.cancel = &context.cancel;
  request.on_status = [&](long status) {
    answered = true;
    platform::FileWriter::Mode mode;
    if (status == 200) {
      resume = 0;
      mode = platform::FileWriter::Mode::Truncate;
    } else if (status == 206 && resume > 0) {
      mode = platform::FileWriter::Mode::Append;
    } else {
      stopped = Error("GET " + url + " returned HTTP " + std::to_string(status));
      return false;
    }
    context.events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, resume}});
    if (auto opened = sink.open(partial, mode, resume); !opened) {
      stopped = std::move(opened.error());
      return false;
    }
    return true;
  };
  request.on_body = [&](std::string_view block) {
    if (auto written = sink.accept(block); !written) {
      stopped = std::move(written.error());
      return false;
    }
    return true;
  };

  auto outcome = client.get(request);
  if (stopped) return fail(std::move(*stopped));
  if (!outcome) {
    if (context.cancel.is_cancelled()) return fail("cancelled");
    if (!answered) return fail(std::move(outcome.error()).context("GET " + url));
    return fail(std::move(outcome.error()).context("read from mirror"));
  }
  if (!sink.is_open()) {
    // The client finished without handing over a status we accepted.
    return fail("GET " + url + " returned HTTP " + std::to_string(*outcome));
  }
  return sink.finish();
}

}  // namespace zenthor
