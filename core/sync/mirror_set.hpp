#pragma once

// The mirrors of one download run and the load each of them carries. Every mirror of the file
// list's `mirrors` shares the run's work: a file starts on the mirror that gives a connection the
// most speed now, and an idle worker fetches a range of a file in flight from the same choice, so
// that connections spread over the mirrors in proportion to what each delivers. A mirror that
// fails is left out of the choice for a while (longer after each failure in a row); one whose own
// copy of a file fails verification is left out for the rest of the run. `fallback_mirrors` are
// never chosen: a file walks them, in order, only once every mirror of `mirrors` failed it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/rate_window.hpp"

namespace zenthor {

class MirrorSet {
 public:
  // `share_load` false: every file tries the mirrors in list order (a file on its own, outside a
  // run). `seed` breaks ties between equal mirrors, so that players starting at the same moment
  // do not all pick the same one.
  MirrorSet(std::vector<std::string> mirrors, std::vector<std::string> fallback, bool share_load,
            std::uint64_t seed);
  MirrorSet(const MirrorSet&) = delete;
  MirrorSet& operator=(const MirrorSet&) = delete;

  // Mirrors are named by index: those of `mirrors` first, then the fallback ones.
  std::size_t size() const { return mirrors_.size(); }
  // The mirror as written in the file list.
  const std::string& text(std::size_t mirror) const { return mirrors_[mirror].text; }
  // "{base}/{path}" when the mirror is a web base fit for range requests of a run; none for
  // local folders and fallback mirrors.
  std::optional<std::string> range_url(std::size_t mirror, const std::string& path) const;

  // The order in which one file tries the mirrors: the one chosen for it first, then the other
  // mirrors of `mirrors` in list order, then the fallback ones; dropped mirrors left out.
  // `in_list_order`: no choice, the list order itself (a file fetched again mirror by mirror).
  std::vector<std::size_t> order(bool in_list_order) const;
  // The mirror a range of a file is fetched from when the file's attempt runs on `owner`.
  std::size_t choose_for_range(std::size_t owner) const;

  // A connection at work on a mirror, counted until dropped; the bytes it brings measure the
  // mirror's speed.
  class Use {
   public:
    Use(MirrorSet& set, std::size_t mirror);
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();
    void add(std::size_t bytes);

   private:
    void flush(std::chrono::steady_clock::time_point now);
    MirrorSet& set_;
    std::size_t mirror_;
    std::uint64_t pending_ = 0;
    std::chrono::steady_clock::time_point last_flush_;
  };

  // A transfer from the mirror failed: it is chosen again only after a pause that doubles with
  // each failure in a row. An answer that delivered resets the count.
  void failed(std::size_t mirror);
  void delivered(std::size_t mirror);
  // The mirror's own copy of `path` failed verification: it is used no more in this run, and the
  // log says so once. Whether it was dropped: a run that shares no load, or has but one mirror,
  // keeps it, since its other files may well be right.
  bool drop(std::size_t mirror, const std::string& path);
  bool dropped(std::size_t mirror) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Mirror {
    std::string text;
    std::optional<std::string> web_base;  // a web mirror of `mirrors` with a usable URL
    bool fallback = false;
    bool dropped = false;
    std::size_t active = 0;
    std::uint64_t received = 0;
    RateWindow window;
    double connection_rate = 0;  // bytes per second one connection got, last measured
    unsigned failures = 0;       // in a row
    Clock::time_point retry_at{};
  };
  // What one more connection on the mirror may expect, in bytes per second; a mirror not yet
  // measured goes first, so that every mirror is tried.
  double expected_rate(const Mirror& mirror) const;
  // The best mirror of `mirrors` not paused or dropped, ties to the one with fewer connections,
  // then by the run's own rotation.
  std::optional<std::size_t> best(Clock::time_point now) const;
  void add_bytes(std::size_t mirror, std::uint64_t bytes, Clock::time_point now);

  std::vector<Mirror> mirrors_;
  std::size_t primary_ = 0;
  bool share_load_ = true;
  std::size_t rotation_ = 0;
  mutable std::mutex mutex_;
};

}  // namespace zenthor
