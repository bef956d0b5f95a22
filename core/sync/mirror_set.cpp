/*
 * Keeps, under one mutex, each mirror's connection count, measured speed and failure state, and
 * picks mirrors from them. The constructor lays out the primary mirrors before the fallback ones
 * and derives a rotation from the seed. best ranks only the primary ones, and order and
 * choose_for_range build on it. A Use counts one connection for its lifetime and passes its bytes
 * to add_bytes in batches, which turn the byte total into a per-connection rate. failed and
 * delivered drive a doubling pause, and drop takes a mirror out of the rest of the run.
 */
#include "core/sync/mirror_set.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

#include "core/foundation/log.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"

namespace zenthor {

namespace {

// A connection's bytes reach the mirror's speed in steps, not every block, to keep the lock cold.
constexpr std::chrono::milliseconds kFlushInterval{50};
// The pause after a failure in a row: 500 ms, 1 s, 2 s, 4 s, 8 s, 16 s, then 30 s from the seventh
// failure on.
constexpr std::chrono::milliseconds kFirstPause{500};
constexpr std::chrono::seconds kLongestPause{30};

}  // namespace

MirrorSet::MirrorSet(std::vector<std::string> mirrors, std::vector<std::string> fallback,
                     bool share_load, std::uint64_t seed)
    : primary_(mirrors.size()), share_load_(share_load) {
  // Only a primary web mirror whose URL passes check_download_url gets a web_base, so range_url
  // gives nothing for fallback and local mirrors.
  const auto add = [&](std::string& text, bool is_fallback) {
    Mirror mirror;
    Source source = classify_source(text);
    if (!is_fallback && source.kind == SourceKind::Web &&
        check_download_url(source.location, /*is_public=*/false, /*allow_query=*/false)) {
      mirror.web_base = std::move(source.location);
    }
    mirror.text = std::move(text);
    mirror.fallback = is_fallback;
    mirrors_.push_back(std::move(mirror));
  };
  for (std::string& text : mirrors) add(text, false);
  for (std::string& text : fallback) add(text, true);
  // For example, seed 7 with 3 primary mirrors gives rotation 1, so among otherwise equal mirrors
  // 1 wins, then 2, then 0. The guard keeps a list of only fallback mirrors from a modulo by zero.
  if (primary_ > 0) rotation_ = static_cast<std::size_t>(seed % primary_);
}

std::optional<std::string> MirrorSet::range_url(std::size_t mirror, const std::string& path) const {
  const Mirror& chosen = mirrors_[mirror];
  if (!chosen.web_base) return std::nullopt;
  return *chosen.web_base + "/" + path;
}

double MirrorSet::expected_rate(const Mirror& mirror) const {
  // An unmeasured mirror ranks above every measured one, so each is tried before speeds decide.
  if (mirror.received == 0) return std::numeric_limits<double>::infinity();
  return mirror.connection_rate;
}

std::optional<std::size_t> MirrorSet::best(Clock::time_point now) const {
  std::optional<std::size_t> chosen;
  // Larger is better: the rate, then fewer connections, then the run's rotation.
  auto rank = [&](std::size_t i) {
    const Mirror& mirror = mirrors_[i];
    return std::make_tuple(expected_rate(mirror), -static_cast<double>(mirror.active),
                           -static_cast<double>((i + primary_ - rotation_) % primary_));
  };
  // Only the first primary_ indexes are scanned, so fallback mirrors are never chosen. Gives none
  // when every primary mirror is paused or dropped.
  for (std::size_t i = 0; i < primary_; ++i) {
    const Mirror& mirror = mirrors_[i];
    if (mirror.dropped || now < mirror.retry_at) continue;
    if (!chosen || rank(i) > rank(*chosen)) chosen = i;
  }
  return chosen;
}

std::vector<std::size_t> MirrorSet::order(bool in_list_order) const {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> order;
  order.reserve(mirrors_.size());
  std::optional<std::size_t> first;
  // best takes no lock of its own and runs here under mutex_. Without shared load, or in list
  // order, first stays empty and the order is plain index order.
  if (share_load_ && !in_list_order) first = best(Clock::now());
  if (first) order.push_back(*first);
  for (std::size_t i = 0; i < mirrors_.size(); ++i) {
    // Fallback mirrors always stay in the list, since drop refuses them.
    if (i != first && !mirrors_[i].dropped) order.push_back(i);
  }
  return order;
}

std::size_t MirrorSet::choose_for_range(std::size_t owner) const {
  std::lock_guard lock(mutex_);
  // A fallback owner keeps its ranges.
  if (!share_load_ || mirrors_[owner].fallback) return owner;
  const auto now = Clock::now();
  std::optional<std::size_t> chosen = best(now);
  // The chosen mirror needs a web_base for range_url; otherwise the range stays on the owner.
  if (!chosen || !mirrors_[*chosen].web_base) return owner;
  return *chosen;
}

// The first bytes count at once: a mirror that answered is no longer one not heard from.
MirrorSet::Use::Use(MirrorSet& set, std::size_t mirror) : set_(set), mirror_(mirror) {
  std::lock_guard lock(set_.mutex_);
  // The count ranks mirrors in best and divides the speed in add_bytes.
  ++set_.mirrors_[mirror_].active;
}

MirrorSet::Use::~Use() {
  // Flushes before the count drops, so the last bytes are divided among connections that still
  // include this one.
  flush(Clock::now());
  std::lock_guard lock(set_.mutex_);
  --set_.mirrors_[mirror_].active;
}

void MirrorSet::Use::add(std::size_t bytes) {
  pending_ += bytes;
  const auto now = Clock::now();
  // With pieces every 10 ms, about every fifth piece reaches the mirror.
  if (now - last_flush_ >= kFlushInterval) flush(now);
}

void MirrorSet::Use::flush(Clock::time_point now) {
  last_flush_ = now;
  if (pending_ == 0) return;
  set_.add_bytes(mirror_, std::exchange(pending_, 0), now);
}

void MirrorSet::add_bytes(std::size_t index, std::uint64_t bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Mirror& mirror = mirrors_[index];
  mirror.received += bytes;
  mirror.window.add(now, mirror.received);
  if (const double speed = mirror.window.speed(); speed > 0) {
    // For example, 30 MB/s over 3 active connections rates 10 MB/s each. A zero speed keeps the
    // last rate, and the max guards against dividing by zero.
    mirror.connection_rate = speed / static_cast<double>(std::max<std::size_t>(mirror.active, 1));
  }
}

void MirrorSet::failed(std::size_t index) {
  std::lock_guard lock(mutex_);
  Mirror& mirror = mirrors_[index];
  // The cap keeps the shift below within an unsigned int.
  mirror.failures = std::min(mirror.failures + 1, 16u);
  const auto pause =
      std::min<Clock::duration>(kFirstPause * (1u << (mirror.failures - 1)), kLongestPause);
  mirror.retry_at = Clock::now() + pause;
}

void MirrorSet::delivered(std::size_t index) {
  std::lock_guard lock(mutex_);
  // Only the count is reset: a pause already set still runs out.
  mirrors_[index].failures = 0;
}

bool MirrorSet::drop(std::size_t index, const std::string& path) {
  // These fields are fixed at construction, so they are read without the lock.
  if (!share_load_ || primary_ < 2 || mirrors_[index].fallback) return false;
  {
    std::lock_guard lock(mutex_);
    // exchange gives the earlier value, so a second drop returns true without logging again.
    if (std::exchange(mirrors_[index].dropped, true)) return true;
  }
  log_line("mirror " + mirrors_[index].text + " serves " + path +
           " unlike the file list; it is not used for the rest of this download");
  return true;
}

bool MirrorSet::dropped(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return mirrors_[index].dropped;
}

}  // namespace zenthor
