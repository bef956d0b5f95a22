#include "core/sync/file_download.hpp"

#include <utility>
#include <variant>

#include "core/foundation/log.hpp"
#include "core/manifest/source.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_messages.hpp"
#include "core/sync/file_hash.hpp"

namespace zenthor {

namespace {

using Outcome = AttemptOutcome;

// A transfer's failure names the mirror it came from; one that ends the file stands alone.
AttemptOutcome from_mirror(AttemptOutcome outcome, const std::string& mirror) {
  if (auto* next = std::get_if<Outcome::NextMirror>(&outcome.value)) {
    next->error = std::move(next->error).context("mirror " + mirror);
  } else if (auto* again = std::get_if<Outcome::StartOver>(&outcome.value)) {
    again->error = std::move(again->error).context("mirror " + mirror);
  }
  return outcome;
}

}  // namespace

FileDownload::FileDownload(const DownloadContext& context, const FileEntry& job)
    : context_(context),
      job_(job),
      destination_(context.dest_dir, job.path),
      partial_(destination_) {}

Result<std::string> FileDownload::run(HttpClient& client) {
  if (auto created = destination_.open(/*create=*/true); !created) {
    return fail(std::move(created.error()));
  }
  const std::vector<std::string>& mirrors = context_.mirrors;
  Error last("no mirrors configured");
  bool started_over = false;
  for (std::size_t i = 0; i < mirrors.size();) {
    if (context_.cancel.is_cancelled()) return fail("cancelled");
    AttemptOutcome outcome = attempt(client, mirrors[i]);
    if (auto* placed = std::get_if<Outcome::Placed>(&outcome.value)) {
      return std::move(placed->digest);
    }
    if (auto* fatal = std::get_if<Outcome::Fatal>(&outcome.value)) {
      return fail(std::move(fatal->error));
    }
    if (auto* next = std::get_if<Outcome::NextMirror>(&outcome.value)) {
      last = std::move(next->error);
      ++i;
      continue;
    }
    auto& again = std::get<Outcome::StartOver>(outcome.value);
    last = std::move(again.error);
    // Once per file; a second time it is a mirror that failed like any other.
    if (started_over) {
      ++i;
      continue;
    }
    started_over = true;
    partial_.discard();
    if (again.reason == Outcome::StartOver::Reason::PiecedBytesWrong) {
      // The bytes may be the earlier mirror's wrong ones, or an older version of the file.
      log_line("resumed " + job_.path + " failed verification, fetching it again from the start");
      if (i + 1 < mirrors.size()) ++i;
    }
  }
  return fail(std::move(last));
}

SharedRanges& FileDownload::share(FileRanges ranges, std::string url) {
  shared_ = std::make_shared<SharedRanges>(std::move(ranges), std::move(url), job_.path, job_.size,
                                           destination_);
  if (context_.board) listing_.emplace(context_.board->list(shared_));
  return *shared_;
}

AttemptOutcome FileDownload::attempt(HttpClient& client, const std::string& mirror) {
  Source source = classify_source(mirror);
  AttemptStep<Delivered> delivered =
      source.kind == SourceKind::Web
          ? web_transfer(*this, client, source.location)
          : local_transfer(*this, platform::path_from_utf8(source.location));
  stop_sharing(/*failed=*/!delivered);
  AttemptOutcome outcome = delivered ? verify_and_place(mirror, delivered->pieced)
                                     : from_mirror(std::move(delivered.error()), mirror);
  partial_.close();
  return outcome;
}

void FileDownload::stop_sharing(bool failed) {
  if (!shared_) return;
  listing_.reset();
  shared_->stop_helpers();
  if (failed && partial_.is_open()) {
    (void)shared_->checkpoint(partial_.file(), partial_.folder());  // a failure only costs bytes
  }
  shared_.reset();
}

AttemptOutcome FileDownload::verify_and_place(const std::string& mirror, bool pieced) {
  auto status = partial_.file().status();
  const std::uint64_t actual = status ? status->size : 0;
  if (actual != job_.size) {
    partial_.discard();
    return {Outcome::NextMirror{
        Error("got " + std::to_string(actual) + " bytes, expected " + std::to_string(job_.size))
            .context("mirror " + mirror)}};
  }
  // The digest of the bytes written, read through the open file rather than by name.
  auto digest = file_sha256(partial_.file(), destination_.partial());
  if (!digest) return {Outcome::Fatal{std::move(digest.error())}};
  if (*digest != text::ascii_lower(job_.sha256)) {
    partial_.discard();
    Error wrong = not_as_listed(job_.path).context("mirror " + mirror);
    if (pieced) {
      return {Outcome::StartOver{std::move(wrong), Outcome::StartOver::Reason::PiecedBytesWrong}};
    }
    return {Outcome::NextMirror{std::move(wrong)}};
  }
  if (auto placed = partial_.place(); !placed) return {Outcome::Fatal{std::move(placed.error())}};
  partial_.forget_record();
  return {Outcome::Placed{std::move(*digest)}};
}

}  // namespace zenthor
