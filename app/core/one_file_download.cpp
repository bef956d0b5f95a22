/*
 * Turns one download's event stream into a single outcome, and keeps the receivers of cancelled
 * downloads until their runs end. follow_one_file records each event on the OneFileDownload but
 * answers only once Finished arrives. CancelledDownloads::take raises the cancel flag and moves
 * the receiver in, and poll drops each receiver that has delivered Finished or disconnected.
 */
#include "app/core/one_file_download.hpp"

#include <utility>

#include "app/core/overloaded.hpp"

namespace zenthor {

std::optional<OneFileOutcome> follow_one_file(OneFileDownload& download) {
  bool over = false;
  while (!over) {
    auto event = download.events.try_recv();
    // The queue ran dry before Finished: the run goes on, so there is no outcome yet, and what was
    // seen so far stays on `download`.
    if (!event) return std::nullopt;
    std::visit(
        Overloaded{
            [&](DownloadEvent::Started& started) { download.bytes_done = started.resume_from; },
            [&](DownloadEvent::Progress& progress) { download.bytes_done = progress.bytes; },
            [&](DownloadEvent::FileDone&) { download.file_done = true; },
            [&](DownloadEvent::FileFailed& failed) { download.failure = failed.message; },
            [&](DownloadEvent::Finished&) { over = true; },
        },
        event->value);
  }
  // A FileFailed message takes precedence. A Finished event with neither a failure nor FileDone
  // still counts as a failure.
  if (download.failure) return OneFileOutcome{std::move(download.failure)};
  if (!download.file_done) return OneFileOutcome{"the download ended without the file"};
  return OneFileOutcome{};
}

void CancelledDownloads::take(OneFileDownload& download) {
  download.cancel.cancel();
  runs_.push_back(std::move(download.events));
}

void CancelledDownloads::poll() {
  std::erase_if(runs_, [](Receiver<DownloadEvent>& events) {
    while (auto event = events.try_recv()) {
      if (std::holds_alternative<DownloadEvent::Finished>(event->value)) return true;
    }
    return events.disconnected();  // a run that ended without its last event
  });
}

}  // namespace zenthor
