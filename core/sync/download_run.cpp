#include "core/sync/download_run.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/foundation/file_io.hpp"
#include "core/manifest/http_client.hpp"
#include "core/sync/download_one.hpp"
#include "core/sync/mirror_set.hpp"
#include "core/sync/range_fetch.hpp"
#include "core/sync/range_piece.hpp"
#include "core/sync/split_board.hpp"
#include "core/sync/writer_lock.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kMaxWorkers = 16;

// A job taken off the queue, and its worker counted as an owner on the board meanwhile.
struct TakenJob {
  FileEntry job;
  SplitBoard::OwnerSeat owner;
};

// What the threads of one run hold jointly; released when the last of them ends.
struct RunQueue {
  std::shared_ptr<SplitBoard> board;  // none with a single worker
  std::mutex queue_mutex;
  std::deque<FileEntry> queue;
  std::mutex done_mutex;
  std::size_t done = 0;
  std::mutex failed_mutex;
  std::size_t failed = 0;

  std::optional<TakenJob> take() {
    std::lock_guard lock(queue_mutex);
    if (queue.empty()) return std::nullopt;
    TakenJob taken{.job = std::move(queue.front()),
                   // Seated while the queue is held, so that no helper sees an empty queue and no
                   // owner.
                   .owner = board ? board->seat_owner() : SplitBoard::OwnerSeat()};
    queue.pop_front();
    return taken;
  }
  void count_done() {
    std::lock_guard lock(done_mutex);
    ++done;
  }
  void count_failed() {
    std::lock_guard lock(failed_mutex);
    ++failed;
  }
  std::size_t done_count() {
    std::lock_guard lock(done_mutex);
    return done;
  }
  std::size_t failed_count() {
    std::lock_guard lock(failed_mutex);
    return failed;
  }
};

// With no whole file left to start, a worker fetches ranges of files still in flight until no
// owner is left, so that every connection stays busy until the last byte.
void help(const DownloadContext& context, HttpClient& client, SplitBoard& board) {
  constexpr std::chrono::milliseconds kLookAgain{50};
  std::map<std::size_t, PieceSize> sizes;  // by mirror
  while (!context.cancel.is_cancelled()) {
    auto work = board.pick();
    if (!work) {
      if (!board.wait_for_work(kLookAgain)) return;
      continue;
    }
    SharedRanges& file = work->seat.file();
    MirrorSet& mirrors = *context.mirror_set;
    // The owner's mirror unless the run's choice says otherwise; a file pinned to its mirror
    // stays there.
    RangeSource source{.url = file.url(), .mirror = file.mirror()};
    if (!file.pinned()) {
      const std::size_t chosen = mirrors.choose_for_range(file.mirror());
      if (auto url = mirrors.range_url(chosen, file.path())) source = {std::move(*url), chosen};
    }
    MirrorSet::Use use(mirrors, source.mirror);
    auto fetched = fetch_range(client, work->range, source, sizes[source.mirror], context.cancel,
                               file.helpers_stop(), [&](std::size_t bytes) { use.add(bytes); });
    if (fetched && *fetched == RangeFetched::Done) continue;
    if (context.cancel.is_cancelled()) return;
    // A mirror that refuses ranges or fails a helper is used less; the owner's own is left to
    // the owner for this file.
    mirrors.failed(source.mirror);
    if (source.mirror == file.mirror()) file.lock()->refuse_cuts();
  }
}

void run_worker(DownloadContext context, std::shared_ptr<RunQueue> run) {
  try {
    HttpClient client(context.http);
    while (!context.cancel.is_cancelled()) {
      std::optional<TakenJob> taken = run->take();
      if (!taken) {
        if (run->board) help(context, client, *run->board);
        return;
      }
      const FileEntry& job = taken->job;
      auto digest = download_one(context, client, job);
      if (digest) {
        run->count_done();
        context.events.send(DownloadEvent{DownloadEvent::FileDone{job.path, std::move(*digest)}});
      } else {
        run->count_failed();
        context.events.send(
            DownloadEvent{DownloadEvent::FileFailed{job.path, digest.error().to_string()}});
      }
    }
  } catch (...) {
    // A worker that breaks stops taking jobs; the coordinator still reports the run.
  }
}

// Reports every queued job as failed when no worker could be started.
void fail_all(RunQueue& run, const Sender<DownloadEvent>& events, const std::string& message) {
  while (auto taken = run.take()) {
    run.count_failed();
    events.send(DownloadEvent{DownloadEvent::FileFailed{taken->job.path, message}});
  }
}

// Starts the workers, waits for each in the order started, then sends Finished. Starting the
// workers here means that a run whose threads cannot all be created still ends with Finished.
void run_coordinator(DownloadContext context, std::size_t workers, std::shared_ptr<RunQueue> run) {
  // One run per destination folder at a time; a second one ends at once, each of its files
  // failing with the reason, and touches nothing.
  Result<platform::FolderLock> lock = fail("");
  if (auto created = create_folders(context.dest_dir); !created) {
    lock = fail(std::move(created.error()));
  } else {
    lock = lock_for_writing(context.dest_dir);
  }
  if (!lock) {
    fail_all(*run, context.events, lock.error().to_string());
    DownloadEvent::Finished finished{0, run->failed_count(), context.cancel.is_cancelled()};
    run.reset();
    context.events.send(DownloadEvent{finished});
    return;
  }

  std::vector<std::thread> threads;
  std::optional<Error> start_error;
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(run_worker, context, run);
    } catch (const std::system_error& error) {
      start_error = Error::system(error.code()).context("start download worker");
      break;  // the workers already running share the queue
    }
  }
  if (threads.empty() && start_error) fail_all(*run, context.events, start_error->to_string());

  for (auto& thread : threads) thread.join();
  DownloadEvent::Finished finished{run->done_count(), run->failed_count(),
                                   context.cancel.is_cancelled()};
  // Nothing of the run outlives the last message but this thread's own end.
  threads.clear();
  run.reset();
  { auto released = std::move(*lock); }  // the folder is free before the run is reported over
  context.events.send(DownloadEvent{finished});
}

}  // namespace

void start_download_run(DownloadRequest request, Sender<DownloadEvent> events, CancelFlag cancel) {
  const std::size_t workers = std::clamp<std::size_t>(request.workers, 1, kMaxWorkers);
  auto run = std::make_shared<RunQueue>();
  if (workers > 1) run->board = std::make_shared<SplitBoard>();
  run->queue.assign(std::make_move_iterator(request.jobs.begin()),
                    std::make_move_iterator(request.jobs.end()));
  // Each run draws its own tie-breaker, so that players starting together spread out.
  const auto seed = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  auto mirror_set = std::make_shared<MirrorSet>(request.mirrors, request.fallback_mirrors,
                                                /*share_load=*/true, seed);
  DownloadContext context{.dest_dir = std::move(request.dest_dir),
                          .mirrors = std::move(request.mirrors),
                          .fallback_mirrors = std::move(request.fallback_mirrors),
                          .executable = request.executable,
                          .cancel = std::move(cancel),
                          .events = std::move(events),
                          .http = std::move(request.http),
                          .board = run->board,
                          .mirror_set = std::move(mirror_set)};
  try {
    std::thread(run_coordinator, context, workers, run).detach();
  } catch (const std::system_error& error) {
    // Without any thread the run ends here, still with one message per job and Finished.
    fail_all(*run, context.events,
             Error::system(error.code()).context("start download run").to_string());
    context.events.send(DownloadEvent{
        DownloadEvent::Finished{0, run->failed_count(), context.cancel.is_cancelled()}});
  }
}

}  // namespace zenthor
