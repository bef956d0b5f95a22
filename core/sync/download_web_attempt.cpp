#include <optional>
#include <string>

#include "core/manifest/rules.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_sink.hpp"

namespace zenthor {

Status web_attempt(const DownloadContext& context, HttpClient& client, const FileEntry& job,
                   std::string_view base, DownloadSink& sink) {
  if (auto allowed = check_download_url(base, /*is_public=*/false, /*allow_query=*/false);
      !allowed) {
    return allowed;
  }
  const std::string url = std::string(base) + "/" + job.path;
  auto resume_from = sink.resume_point();
  if (!resume_from) return fail(std::move(resume_from.error()));
  std::uint64_t resume = *resume_from;

  // Why we stopped the transfer ourselves; the client only reports that it was stopped.
  std::optional<Error> stopped;
  bool answered = false;

  HttpRequest request;
  request.url = url;
  if (resume > 0) request.headers.push_back({"Range", "bytes=" + std::to_string(resume) + "-"});
  request.cancel = &context.cancel;
  request.on_status = [&](long status) {
    answered = true;
    platform::FileOpen mode;
    if (status == 200) {
      resume = 0;
      mode = platform::FileOpen::Truncate;
    } else if (status == 206 && resume > 0) {
      mode = platform::FileOpen::Append;
    } else {
      stopped = Error("GET " + url + " returned HTTP " + std::to_string(status));
      return false;
    }
    context.events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, resume}});
    if (auto opened = sink.open(mode, resume); !opened) {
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
  // A helper fetches the rest of the range: this transfer is over, the file is not yet.
  if (sink.range_taken()) return {};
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
