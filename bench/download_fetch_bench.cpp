// The launcher's side of bench/download_bench.sh: one download run over a file list, every file
// verified, timed from outside as a whole process against aria2.
//
//   download_fetch_bench <list> <mirror>[,<mirror>...] <destination folder> <workers>
//
// <list> has one file per line: "<path> <size> <sha256>". Several mirrors, separated by commas,
// are the file list's `mirrors`. Exits 0 when every file is in place.

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <variant>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/sync/download_run.hpp"

int main(int argc, char** argv) {
  using namespace zenthor;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <list> <mirror>[,<mirror>...] <destination> <workers>\n",
                 argv[0]);
    return 2;
  }
  DownloadRequest request;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    FileEntry entry;
    if (fields >> entry.path >> entry.size >> entry.sha256) request.jobs.push_back(entry);
  }
  std::istringstream mirrors(argv[2]);
  for (std::string mirror; std::getline(mirrors, mirror, ',');) request.mirrors.push_back(mirror);
  request.dest_dir = argv[3];
  request.workers = std::stoul(argv[4]);
  const std::size_t jobs = request.jobs.size();

  // Sleeps until a message arrives, as the GUI loop does.
  auto [sender, receiver] = make_channel<DownloadEvent>();
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
  receiver.set_on_send([&] {
    std::lock_guard lock(mutex);
    pending = true;
    woken.notify_one();
  });
  start_download_run(std::move(request), std::move(sender), CancelFlag{});

  // Until the run's threads have let go of the channel (its last message is Finished).
  int exit_code = 1;
  while (!receiver.disconnected()) {
    {
      std::unique_lock lock(mutex);
      woken.wait(lock, [&] { return pending; });
      pending = false;
    }
    while (auto event = receiver.try_recv()) {
      if (auto* failed = std::get_if<DownloadEvent::FileFailed>(&event->value)) {
        std::fprintf(stderr, "failed %s: %s\n", failed->path.c_str(), failed->message.c_str());
      }
      if (auto* finished = std::get_if<DownloadEvent::Finished>(&event->value)) {
        std::fprintf(stderr, "finished: ok=%zu failed=%zu of %zu\n", finished->ok, finished->failed,
                     jobs);
        exit_code = finished->ok == jobs && finished->failed == 0 ? 0 : 1;
      }
    }
  }
  return exit_code;
}
