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
      partial_(destination_) {
  if (context.mirror_set) {
    mirrors_ = context.mirror_set.get();
  } else {
    own_mirrors_ = std::make_unique<MirrorSet>(context.mirrors, context.fallback_mirrors,
                                               /*share_load=*/false, /*seed=*/0);
    mirrors_ = own_mirrors_.get();
  }
}

void FileDownload::count_received(std::size_t bytes) {
  if (use_) use_->add(bytes);
}

Result<std::string> FileDownload::run(HttpClient& client) {
  if (auto created = destination_.open(/*create=*/true); !created) {
    return fail(std::move(created.error()));
  }
  const Error none_left("no mirror left: each one served a file unlike the file list");
  std::vector<std::size_t> order = mirrors_->order(/*in_list_order=*/false);
  Error last = order.empty() && mirrors_->size() > 0 ? none_left : Error("no mirrors configured");
  bool tried = false;
  bool started_over = false;
  for (std::size_t i = 0; i < order.size();) {
    if (context_.cancel.is_cancelled()) return fail("cancelled");
    const std::size_t mirror = order[i];
    // Dropped since the order was made, by another file of the run.
    if (mirrors_->dropped(mirror)) {
      if (!tried) last = none_left;
      ++i;
      continue;
    }
    tried = true;
    AttemptOutcome outcome = attempt(client, mirror);
    if (auto* placed = std::get_if<Outcome::Placed>(&outcome.value)) {
      mirrors_->delivered(mirror);
      return std::move(placed->digest);
    }
    if (auto* fatal = std::get_if<Outcome::Fatal>(&outcome.value)) {
      return fail(std::move(fatal->error));
    }
    if (auto* next = std::get_if<Outcome::NextMirror>(&outcome.value)) {
      if (!context_.cancel.is_cancelled()) mirrors_->failed(mirror);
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
    if (again.reason == Outcome::StartOver::Reason::MixedBytesWrong) {
      // Which mirror sent the wrong bytes cannot be told from the whole: each mirror's own copy
      // in turn, so that the wrong one fails alone.
      log_line("resumed " + job_.path + " failed verification, fetching it again from the start");
      pinned_ = true;
      order = mirrors_->order(/*in_list_order=*/true);
      i = 0;
    } else if (again.reason == Outcome::StartOver::Reason::PiecedBytesWrong) {
      // The bytes may be the earlier mirror's wrong ones, or an older version of the file.
      log_line("resumed " + job_.path + " failed verification, fetching it again from the start");
      if (i + 1 < order.size()) ++i;
    }
  }
  return fail(std::move(last));
}

SharedRanges& FileDownload::share(FileRanges ranges, std::string url) {
  shared_ = std::make_shared<SharedRanges>(std::move(ranges), std::move(url), mirror_, pinned_,
                                           job_.path, job_.size, destination_);
  if (context_.board) listing_.emplace(context_.board->list(shared_));
  return *shared_;
}

AttemptOutcome FileDownload::attempt(HttpClient& client, std::size_t mirror) {
  mirror_ = mirror;
  const std::string& text = mirrors_->text(mirror);
  use_.emplace(*mirrors_, mirror);
  Source source = classify_source(text);
  AttemptStep<Delivered> delivered =
      source.kind == SourceKind::Web
          ? web_transfer(*this, client, source.location)
          : local_transfer(*this, platform::path_from_utf8(source.location));
  std::vector<std::size_t> writers;
  if (shared_) writers = shared_->lock()->writers();
  stop_sharing(/*failed=*/!delivered);
  use_.reset();
  AttemptOutcome outcome = delivered ? verify_and_place(*delivered, writers)
                                     : from_mirror(std::move(delivered.error()), text);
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

AttemptOutcome FileDownload::verify_and_place(const Delivered& delivered,
                                              const std::vector<std::size_t>& writers) {
  const std::string& mirror = mirrors_->text(mirror_);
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
    if (writers.size() > 1) {
      return {Outcome::StartOver{std::move(wrong), Outcome::StartOver::Reason::MixedBytesWrong}};
    }
    // Every byte came from this mirror in this attempt: its own copy is wrong.
    if (!delivered.resumed && mirrors_->drop(mirror_, job_.path)) {
      return {Outcome::NextMirror{std::move(wrong)}};
    }
    if (delivered.pieced) {
      return {Outcome::StartOver{std::move(wrong), Outcome::StartOver::Reason::PiecedBytesWrong}};
    }
    return {Outcome::NextMirror{std::move(wrong)}};
  }
  if (auto placed = partial_.place(); !placed) return {Outcome::Fatal{std::move(placed.error())}};
  partial_.forget_record();
  return {Outcome::Placed{std::move(*digest)}};
}

}  // namespace zenthor
