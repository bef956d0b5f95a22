#pragma once

#include <chrono>

// A download of one file that the window follows: the CoD4x installer, a launcher build.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/platform/held_file.hpp"
#include "core/sync/download_event.hpp"

namespace zenthor {

struct OneFileDownload {
  OneFileDownload(Receiver<DownloadEvent> events, std::filesystem::path target, CancelFlag cancel,
                  std::uint64_t bytes_done = 0)
      : events(std::move(events)),
        target(std::move(target)),
        cancel(std::move(cancel)),
        bytes_done(bytes_done) {}

  Receiver<DownloadEvent> events;
  std::filesystem::path target;
  CancelFlag cancel;
  std::uint64_t bytes_done = 0;
  // What the file must be; checked again right before it is used.
  platform::ExpectedFile expected;
  // How the file ended, held until the run itself is over.
  bool file_done = false;
  std::optional<std::string> failure;
};

struct OneFileOutcome {
  std::optional<std::string> failure;  // none: the file is there and verified
};

// Takes the events that have arrived. The outcome comes only with the run's last event, which
// is sent after the run let go of the folder: whatever follows (a retry, starting the file)
// never meets the run still holding it. Nothing while the run goes on.
std::optional<OneFileOutcome> follow_one_file(OneFileDownload& download);

// Downloads that were cancelled, each followed until its run has let go of its file.
// How long a new download waits for a cancelled one to let go of its folder.
inline constexpr std::chrono::milliseconds kCancelledRunWait{10'000};

class CancelledDownloads {
 public:
  // Stops `download`'s run and keeps its events.
  void take(OneFileDownload& download);
  // Forgets the runs whose last event has come. Never waits.
  void poll();
  bool empty() const { return runs_.empty(); }

 private:
  std::vector<Receiver<DownloadEvent>> runs_;
};

}  // namespace zenthor
