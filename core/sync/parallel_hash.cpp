#include "core/sync/parallel_hash.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "core/foundation/alongside.hpp"
#include "core/platform/thread_priority.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kMostHashers = 16;
constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();
// A thread waiting for the others hears of their progress once per this many bytes read, not
// after every piece: the reports are for people.
constexpr std::uint64_t kNewsEvery = 1 << 20;

// The files and what the hashers share about them: which file is next, how far they are, and
// the first failure in the order given.
class Crew {
 public:
  Crew(std::span<const FileToHash> files, FileDigests& digests, const FileHasher& hash)
      : files_(files), digests_(digests), hash_(hash) {
    progress_.files_total = files.size();
    for (const FileToHash& file : files) progress_.bytes_total += file.size;
  }

  // Hashes files until none is left to start; `after_piece` (may be empty) is called after every
  // piece this thread reads.
  void hash_until_done(const std::function<void()>& after_piece) {
    while (const auto index = take()) {
      const FileToHash& file = files_[*index];
      std::uint64_t counted = 0;
      Result<std::string> digest;
      try {
        const ReadObserver on_read = [&](std::size_t bytes) {
          count(file.size, counted, bytes);
          if (after_piece) after_piece();
          return first_failure_.load(std::memory_order_relaxed) > *index;
        };
        digest = hash_ ? hash_(file.path, on_read) : file_sha256(file.path, on_read);
      } catch (const std::exception& error) {
        // Even a throw (no memory left) must end the file: the calling thread waits for it.
        digest = fail(error.what());
      }
      finish(*index, file.size - counted, std::move(digest));
      if (after_piece) after_piece();
    }
  }

  // Waits until no file is being read any more, calling `on_news` (may be empty) after every
  // change.
  void wait_for_the_others(const std::function<void()>& on_news) {
    std::unique_lock lock(mutex_);
    while (busy_ > 0) {
      const std::uint64_t seen = changes_;
      changed_.wait(lock, [&] { return busy_ == 0 || changes_ != seen; });
      if (!on_news) continue;
      lock.unlock();
      on_news();
      lock.lock();
    }
  }

  HashProgress progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  // The next file to start, if any is left before the first failure.
  std::optional<std::size_t> take() {
    std::lock_guard lock(mutex_);
    if (next_ == files_.size() || next_ > first_failure_.load(std::memory_order_relaxed)) {
      return std::nullopt;
    }
    ++busy_;
    return next_++;
  }

  // A piece of `bytes` read from a file of `size` bytes, `counted` of which were counted so far.
  void count(std::uint64_t size, std::uint64_t& counted, std::size_t bytes) {
    // A file that grows while it is read never pushes the count past its size.
    const std::uint64_t added = std::min<std::uint64_t>(bytes, size - counted);
    counted += added;
    bool news = false;
    {
      std::lock_guard lock(mutex_);
      const std::uint64_t before = progress_.bytes_done;
      progress_.bytes_done += added;
      news = before / kNewsEvery != progress_.bytes_done / kNewsEvery;
      if (news) ++changes_;
    }
    if (news) changed_.notify_all();
  }

  void finish(std::size_t index, std::uint64_t uncounted, Result<std::string> digest) {
    {
      std::lock_guard lock(mutex_);
      --busy_;
      ++changes_;
      ++progress_.files_done;
      progress_.bytes_done += uncounted;  // a file that shrank while it was read counts whole
      // Only files before the first failure count: a later one was given up, or no longer matters.
      if (index < first_failure_.load(std::memory_order_relaxed)) {
        if (!digest) first_failure_.store(index, std::memory_order_relaxed);
        digests_[index] = std::move(digest);
      }
    }
    changed_.notify_all();
  }

  std::span<const FileToHash> files_;
  FileDigests& digests_;
  const FileHasher& hash_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t busy_ = 0;
  std::uint64_t changes_ = 0;
  HashProgress progress_;
  // Written under the mutex; also read between pieces without it, to give a file up soon.
  std::atomic<std::size_t> first_failure_{kNoFailure};
};

}  // namespace

FileDigests hash_files(std::span<const FileToHash> files, const HashProgressFn& on_progress,
                       const FileHasher& hash) {
  FileDigests digests(files.size());
  if (files.empty()) return digests;
  Crew crew(files, digests, hash);

  HashProgress reported = crew.progress();
  if (on_progress) on_progress(reported);
  std::function<void()> report;
  if (on_progress) {
    report = [&] {
      const HashProgress now = crew.progress();
      if (now == reported) return;
      reported = now;
      on_progress(now);
    };
  }

  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t hashers = std::min({cores, files.size(), kMostHashers});
  const platform::ThreadPriority priority = platform::current_thread_priority();
  std::vector<std::future<void>> helpers;
  for (std::size_t i = 1; i < hashers; ++i) {
    helpers.push_back(start_alongside([&crew, priority] {
      platform::set_thread_priority(priority);
      crew.hash_until_done({});
    }));
  }
  crew.hash_until_done(report);
  crew.wait_for_the_others(report);
  for (auto& helper : helpers) helper.get();
  if (report) report();
  return digests;
}

}  // namespace zenthor
