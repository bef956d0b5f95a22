#include <chrono>
#include <optional>
#include <string>

#include "core/manifest/rules.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_messages.hpp"
#include "core/sync/download_sink.hpp"
#include "core/sync/file_download.hpp"
#include "core/sync/range_fetch.hpp"
#include "core/sync/range_piece.hpp"

namespace zenthor {

namespace {

constexpr std::chrono::milliseconds kProgressWait{150};

// After the owner's own transfer: fetches the ranges no fetcher holds (given back, or left by a
// killed run), cuts running ones while they are worth it, and waits for the helpers, sending
// the file's progress meanwhile.
AttemptStep<> complete_ranges(FileDownload& file, HttpClient& client, DownloadSink& sink,
                              PieceSize& sizes) {
  SharedRanges& shared = *file.shared();
  const CancelFlag& cancel = file.context().cancel;
  for (;;) {
    {
      auto ranges = shared.lock();
      if (ranges->past_end()) return next_mirror(larger_than_listed(shared.path()));
      if (ranges->complete()) break;
    }
    if (cancel.is_cancelled()) return next_mirror(Error("cancelled"));
    if (auto index = shared.lock()->take_or_cut()) {
      HeldRange range(shared, *index);
      const RangeSource source{.url = shared.url(), .mirror = shared.mirror()};
      auto fetched =
          fetch_range(client, range, source, sizes, cancel, cancel, [&](std::size_t bytes) {
            file.count_received(bytes);
            sink.progress_tick();
          });
      if (!fetched) return next_mirror(std::move(fetched.error()));
      if (*fetched == RangeFetched::Refused) {
        shared.lock()->refuse_cuts();
        return start_over(Error("GET " + shared.url() + " returned HTTP 200 to a range request"),
                          AttemptOutcome::StartOver::Reason::RangesRefused);
      }
      continue;
    }
    shared.wait_for_change(kProgressWait);
    sink.progress_tick();
  }
  return sink.finish();
}

// The ranges an earlier split download left, each resumed where the record says.
AttemptStep<Delivered> recorded_transfer(FileDownload& file, HttpClient& client,
                                         const std::string& url, FileRanges ranges) {
  const FileEntry& job = file.job();
  const std::uint64_t written = ranges.bytes_done();
  file.context().events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, written}});
  if (auto opened = file.partial().open(platform::FileOpen::Update); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  SharedRanges& shared = file.share(std::move(ranges), url);
  DownloadSink sink(file, written, std::nullopt);
  PieceSize sizes;
  if (auto done = complete_ranges(file, client, sink, sizes); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return Delivered{.pieced = written > 0 || shared.lock()->split(), .resumed = written > 0};
}

// A contiguous partial file continued from its length, or the whole file: the owner's own
// request, its range open to helpers that cut it. In a run with helpers, a file they may split
// is asked for in a bounded first piece, so that a cut never ends this request early (which would
// close its connection and throw away what the mirror already sent); the rest follows by ranges.
AttemptStep<Delivered> contiguous_transfer(FileDownload& file, HttpClient& client,
                                           const std::string& url) {
  const DownloadContext& context = file.context();
  const FileEntry& job = file.job();
  auto resume_point = file.partial().resume_point(job.size);
  if (!resume_point) return std::unexpected(std::move(resume_point.error()));
  std::uint64_t resume = *resume_point;
  const bool bounded = context.board != nullptr && job.size - resume >= 2 * kMinRangeBytes;
  const std::uint64_t asked = bounded ? kMinPieceBytes : job.size - resume;

  // Why we stopped the transfer ourselves; the client only reports that it was stopped.
  std::optional<AttemptOutcome> stopped;
  std::optional<HeldRange> own;
  std::optional<DownloadSink> sink;
  bool answered = false;
  bool handed_over = false;  // a helper fetches the rest of the owner's range
  bool whole = false;        // the mirror sent the whole file
  std::uint64_t received = 0;
  PieceSize sizes;  // the first piece measures the mirror for the ones that follow
  const auto sent = std::chrono::steady_clock::now();
  auto answered_at = sent;

  HttpRequest request;
  request.url = url;
  if (bounded) {
    request.headers.push_back(
        {"Range", "bytes=" + std::to_string(resume) + "-" + std::to_string(resume + asked - 1)});
  } else if (resume > 0) {
    request.headers.push_back({"Range", "bytes=" + std::to_string(resume) + "-"});
  }
  request.cancel = &context.cancel;
  request.on_status = [&](long status) {
    answered = true;
    answered_at = std::chrono::steady_clock::now();
    platform::FileOpen mode = platform::FileOpen::Update;
    if (status == 200) {
      resume = 0;
      whole = true;
      mode = platform::FileOpen::Truncate;
    } else if (status != 206 || request.headers.empty()) {
      stopped = AttemptOutcome{AttemptOutcome::NextMirror{
          Error("GET " + url + " returned HTTP " + std::to_string(status))}};
      return false;
    }
    context.events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, resume}});
    if (auto opened = file.partial().open(mode); !opened) {
      stopped = std::move(opened.error());
      return false;
    }
    FileRanges ranges = FileRanges::contiguous(job.size, resume);
    const std::size_t rest = ranges.last();
    ranges.written_by(rest, file.mirror());
    // The whole file to a range request: a mirror that ignores ranges sends every byte on this
    // one connection, and no helper cuts into it.
    if (whole && bounded) ranges.refuse_cuts();
    ranges.ask(rest, static_cast<std::size_t>(whole ? job.size : asked));
    own.emplace(file.share(std::move(ranges), url), rest);
    sink.emplace(file, resume, rest);
    return true;
  };
  request.on_body = [&](std::string_view block) {
    auto more = sink->accept(block);
    if (!more) {
      stopped = std::move(more.error());
      return false;
    }
    received += block.size();
    if (!*more) handed_over = true;
    // A range cut right at the end of what was asked ends with the answer, which keeps the
    // connection.
    return *more || (bounded && received == asked);
  };

  auto outcome = client.get(request);
  // The transfer is over: what is left of its range (given back by a helper's cut) is free.
  own.reset();
  if (stopped) return std::unexpected(std::move(*stopped));
  if (!handed_over || bounded) {
    if (!outcome) {
      if (context.cancel.is_cancelled()) return next_mirror(Error("cancelled"));
      if (!answered) return next_mirror(std::move(outcome.error()).context("GET " + url));
      return next_mirror(std::move(outcome.error()).context("read from mirror"));
    }
    if (!sink) {
      // The client finished without handing over a status we accepted.
      return next_mirror(Error("GET " + url + " returned HTTP " + std::to_string(*outcome)));
    }
  }
  if (bounded) {
    sizes.measured(received, answered_at - sent, std::chrono::steady_clock::now() - answered_at);
  }
  SharedRanges& shared = *file.shared();
  // A transfer that ran to its end alone has finished the file, or left it short (the size check
  // says so, as always). A bounded one leaves the rest to be fetched by ranges.
  if (handed_over || bounded || shared.lock()->split()) {
    if (auto done = complete_ranges(file, client, *sink, sizes); !done) {
      return std::unexpected(std::move(done.error()));
    }
  } else if (auto finished = sink->finish(); !finished) {
    return std::unexpected(std::move(finished.error()));
  }
  return Delivered{.pieced = resume > 0 || (bounded && !whole) || shared.lock()->split(),
                   .resumed = resume > 0};
}

}  // namespace

AttemptStep<Delivered> web_transfer(FileDownload& file, HttpClient& client, std::string_view base) {
  // What an earlier split download left is looked at first: a record that does not fit goes,
  // whatever this mirror turns out to be.
  std::optional<FileRanges> recorded = file.partial().recorded(file.job().path, file.job().size);
  if (auto allowed = check_download_url(base, /*is_public=*/false, /*allow_query=*/false);
      !allowed) {
    return next_mirror(std::move(allowed.error()));
  }
  const std::string url = std::string(base) + "/" + file.job().path;
  if (recorded) return recorded_transfer(file, client, url, std::move(*recorded));
  return contiguous_transfer(file, client, url);
}

}  // namespace zenthor
