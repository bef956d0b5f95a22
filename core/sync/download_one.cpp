#include "core/sync/download_one.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/foundation/log.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_sink.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/file_in_flight.hpp"
#include "core/sync/local_paths.hpp"
#include "core/sync/range_fetch.hpp"
#include "core/sync/range_record.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kChangedOnServer =
    " (the server's files changed, the host needs to rebuild the file list)";

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_executable_name(std::string_view path) {
  if (path.empty() || !check_file_name(path)) return false;
  return path.size() >= 4 && lower_ascii(path.substr(path.size() - 4)) == ".exe";
}

Status check_job(const DownloadContext& context, const FileEntry& job) {
  if (!is_sha256_hex(job.sha256)) return fail("invalid SHA256 digest");
  if (context.executable) {
    if (!is_executable_name(job.path)) return fail("invalid executable file name");
  } else if (auto allowed = check_client_path(job.path); !allowed) {
    return allowed;
  }
  if (auto safe = check_destination(context.dest_dir, job.path); !safe) return safe;
  return check_destination(context.dest_dir, job.path + ".part");
}

// The outcome of checking what a mirror delivered.
struct Verdict {
  std::optional<std::string> digest = std::nullopt;  // verified: the file is in place
  std::optional<Error> next_mirror =
      std::nullopt;                           // this mirror's data was wrong; the next one may do
  std::optional<Error> fatal = std::nullopt;  // the job ends here
  bool wrong_digest = false;                  // complete, but not the listed file
};

// Renames the partial file over the destination inside the folder it was written in, once the
// names still lead there: the folders from the root down, the partial name to the very file
// that was written and checked, and the destination to no link.
Status place(const DestinationFolder& destination, DownloadSink& sink) {
  const std::string where = "move into place " + platform::path_to_utf8(destination.destination());
  if (auto same = destination.still_leads_to(sink.folder()); !same) return same;
  auto held = sink.folder().holds(destination.partial_name(), sink.file());
  if (!held || !*held) {
    auto status = sink.folder().status_of(destination.partial_name());
    if (status && status->kind == platform::FileKind::Link) {
      return fail(link_error(destination.partial()));
    }
    return fail(
        Error(platform::path_to_utf8(destination.partial()) + " was replaced during the download")
            .context(where));
  }
  if (auto target = sink.folder().status_of(destination.file_name());
      target && target->kind == platform::FileKind::Link) {
    return fail(link_error(destination.destination()));
  }
  if (auto moved = sink.folder().rename(destination.partial_name(), sink.folder(),
                                        destination.file_name())) {
    return fail(Error::system(moved).context(where));
  }
  return {};
}

Verdict verify_and_place(const FileEntry& job, const std::string& mirror,
                         const DestinationFolder& destination, DownloadSink& sink) {
  auto status = sink.file().status();
  std::uint64_t actual = status ? status->size : 0;
  if (actual != job.size) {
    sink.folder().remove_file(destination.partial_name());  // failure ignored
    remove_range_record(sink.folder(), destination.partial_name());
    return {.next_mirror = Error("got " + std::to_string(actual) + " bytes, expected " +
                                 std::to_string(job.size))
                               .context("mirror " + mirror)};
  }
  // The digest of the bytes written, read through the open file rather than by name.
  auto digest = file_sha256(sink.file(), destination.partial());
  if (!digest) return {.fatal = std::move(digest.error())};
  if (*digest != lower_ascii(job.sha256)) {
    sink.folder().remove_file(destination.partial_name());  // failure ignored
    remove_range_record(sink.folder(), destination.partial_name());
    return {.next_mirror = Error(job.path + " does not match the file list" + kChangedOnServer)
                               .context("mirror " + mirror),
            .wrong_digest = true};
  }
  if (auto placed = place(destination, sink); !placed) return {.fatal = std::move(placed.error())};
  remove_range_record(sink.folder(), destination.partial_name());
  return {.digest = std::move(*digest)};
}

// The ranges an earlier split download left, or none. A record that does not fit the file, or
// whose partial file is gone, is removed with the partial file: the file starts again from 0.
std::vector<ByteRange> recorded_ranges(const DestinationFolder& destination, const FileEntry& job) {
  auto folder = destination.open(/*create=*/false);
  if (!folder) return {};
  auto record = read_range_record(*folder, destination.partial_name(), job.size);
  auto partial = folder->status_of(destination.partial_name());
  if (record && *record && partial && partial->kind == platform::FileKind::Regular) {
    return std::move(**record);
  }
  if (!record || *record) {
    if (!record)
      log_line(record.error().to_string() + ", fetching " + job.path + " from the start");
    folder->remove_file(destination.partial_name());  // a failure shows when the file is opened
    remove_range_record(*folder, destination.partial_name());
  }
  return {};
}

// After the attempt's own transfer: fetches the ranges nobody fetches (given back, or left by
// a killed run), cuts running ones while they are worth it, and waits for the helpers. Sends
// the file's progress meanwhile. `refused` is set when the mirror answered a range request with
// the whole file.
Status complete_ranges(const DownloadContext& context, HttpClient& client, FileInFlight& flight,
                       DownloadSink& sink, bool from_record, bool& refused) {
  constexpr std::chrono::milliseconds kProgressWait{150};
  // A transfer that ran to its end alone has finished the file, or left it short (the size check
  // says so, as always).
  if (!from_record && !sink.range_taken() && !flight.split()) return {};
  while (!flight.complete() && !flight.past_end()) {
    if (context.cancel.is_cancelled()) return fail("cancelled");
    if (auto index = flight.take_range(/*may_cut=*/true)) {
      std::optional<std::size_t> taken = index;
      auto fetched = fetch_range(client, flight, taken, 0, context.cancel, context.cancel,
                                 [&] { sink.progress_tick(); });
      flight.release(*index);
      if (!fetched) return fail(std::move(fetched.error()));
      if (*fetched == RangeFetched::Refused) {
        refused = true;
        flight.refuse_ranges();
        return fail("GET " + flight.url() + "/" + flight.job().path +
                    " returned HTTP 200 to a range request");
      }
      continue;
    }
    flight.wait_for_change(kProgressWait);
    sink.progress_tick();
  }
  if (flight.past_end()) return fail(larger_than_listed(flight.job().path));
  return sink.finish();
}

// A web mirror: the file's own transfer (resuming a contiguous partial file as before, or the
// ranges of a record), with other workers free to take over ranges of it.
Status split_web_attempt(const DownloadContext& context, HttpClient& client, const FileEntry& job,
                         const std::string& base, const DestinationFolder& destination,
                         DownloadSink& sink, bool& refused) {
  auto flight = std::make_shared<FileInFlight>(job, destination, base);
  std::vector<ByteRange> recorded = recorded_ranges(destination, job);
  std::uint64_t recorded_bytes = 0;
  for (const ByteRange& range : recorded) recorded_bytes += range.done;
  const bool from_record = !recorded.empty();
  sink.share(flight, std::move(recorded));

  Status status;
  if (from_record) {
    if (auto allowed = check_download_url(base, /*is_public=*/false, /*allow_query=*/false);
        !allowed) {
      return allowed;
    }
    context.events.send(DownloadEvent{DownloadEvent::Started{job.path, job.size, recorded_bytes}});
    status = sink.open(platform::FileOpen::Update, recorded_bytes);
    if (status && sink.own_range()) flight->release(*sink.own_range());
  } else {
    status = web_attempt(context, client, job, base, sink);
    // The transfer is over: what is left of its range (given back by a helper) is free.
    if (sink.own_range()) flight->release(*sink.own_range());
  }
  if (status && sink.is_open())
    status = complete_ranges(context, client, *flight, sink, from_record, refused);

  if (context.board) context.board->remove(flight.get());
  flight->stop_helpers();
  if (!status && sink.is_open() && flight->split()) {
    // What the helpers wrote until they stopped, for the next mirror or the next run.
    (void)flight->checkpoint(sink.file(), sink.folder());  // a failure only costs bytes
  }
  return status;
}

}  // namespace

fs::path partial_path(const fs::path& destination) {
  fs::path partial = destination;
  partial += ".part";
  return partial;
}

Result<std::string> download_one(const DownloadContext& context, HttpClient& client,
                                 const FileEntry& job) {
  if (auto valid = check_job(context, job); !valid) return fail(std::move(valid.error()));

  const DestinationFolder destination(context.dest_dir, job.path);
  if (auto created = destination.open(/*create=*/true); !created) {
    return fail(std::move(created.error()));
  }

  Error current("no mirrors configured");
  bool restarted = false;
  for (std::size_t i = 0; i < context.mirrors.size(); ++i) {
    const std::string& mirror = context.mirrors[i];
    if (context.cancel.is_cancelled()) return fail("cancelled");

    Source source = classify_source(mirror);
    DownloadSink sink(context, job, destination);
    bool refused = false;
    Status attempt;
    if (source.kind == SourceKind::Web) {
      attempt =
          split_web_attempt(context, client, job, source.location, destination, sink, refused);
    } else {
      // A local copy is whole: ranges of an earlier download are no use to it.
      if (auto folder = destination.open(/*create=*/false)) {
        remove_range_record(*folder, destination.partial_name());
      }
      attempt = local_attempt(context, job, platform::path_from_utf8(source.location), sink);
    }
    if (auto fatal = sink.take_fatal()) return fail(std::move(*fatal));
    if (!attempt) {
      current = std::move(attempt.error()).context("mirror " + mirror);
      // A mirror that stopped honouring ranges halfway: its whole file, from byte 0, once.
      if (refused && !restarted) {
        restarted = true;
        if (auto folder = destination.open(/*create=*/false)) {
          folder->remove_file(destination.partial_name());
          remove_range_record(*folder, destination.partial_name());
        }
        --i;
      }
      continue;
    }

    Verdict verdict = verify_and_place(job, mirror, destination, sink);
    if (verdict.digest) return std::move(*verdict.digest);
    if (verdict.fatal) return fail(std::move(*verdict.fatal));
    current = std::move(*verdict.next_mirror);

    // Resumed bytes that fail the digest may be the earlier mirror's wrong ones, or an older
    // version of the file: once per file, the whole file is fetched again from byte 0, from the
    // next mirror or else this one.
    const bool pieced = sink.resumed() || (sink.flight() && sink.flight()->split());
    if (verdict.wrong_digest && pieced && !restarted) {
      restarted = true;
      log_line("resumed " + job.path + " failed verification, fetching it again from the start");
      if (i + 1 == context.mirrors.size()) --i;
    }
  }
  return fail(std::move(current));
}

}  // namespace zenthor
