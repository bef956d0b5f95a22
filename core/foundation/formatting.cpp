/*
 * Turns byte counts, seconds and counts into the short texts the screens show. Each size unit
 * rounds to nearest through one shared integer helper, and durations are clamped before they are
 * rounded.
 */
#include "core/foundation/formatting.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zenthor {

namespace {

// bytes / unit rounded to nearest with halves up, without overflow near the 64-bit limit.
std::uint64_t rounded_quotient(std::uint64_t bytes, std::uint64_t unit) {
  const std::uint64_t whole = bytes / unit;
  const std::uint64_t rest = bytes % unit;
  // Comparing rest with unit - rest avoids computing rest * 2, which could overflow: 1,500 / 1,000
  // gives whole 1 and rest 500 >= 500, so 2.
  return rest >= unit - rest ? whole + 1 : whole;
}

}  // namespace

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1'000) return fmt::format("{} B", bytes);
  if (bytes < 1'000'000) return fmt::format("{} KB", rounded_quotient(bytes, 1'000));
  if (bytes < 1'000'000'000) {
    // Counted in tenths so one decimal can be printed: 1,549,999 B gives 15 tenths, shown as "1.5
    // MB".
    const std::uint64_t tenths = rounded_quotient(bytes, 100'000);
    return fmt::format("{}.{} MB", tenths / 10, tenths % 10);
  }
  // 2,345,000,000 B gives 234 hundredths and rest 5,000,000 >= 5,000,000, so 235, shown as "2.35
  // GB".
  const std::uint64_t hundredths = rounded_quotient(bytes, 10'000'000);
  return fmt::format("{}.{:02} GB", hundredths / 100, hundredths % 100);
}

std::string format_duration(double seconds) {
  // Beyond about 30,000 years the text stops being useful; keep llround defined.
  constexpr double kLongest = 1e12;
  const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kLongest);
  const long long total = std::llround(clamped);
  if (total < 60) return fmt::format("{}s", total);
  if (total < 3600) return fmt::format("{}m {:02}s", total / 60, total % 60);
  // Minutes are cut, not rounded: 3,725 s reads "1h 02m".
  return fmt::format("{}h {:02}m", total / 3600, (total % 3600) / 60);
}

std::string count_text(std::uint64_t count, std::string_view word) {
  if (count == 1) return fmt::format("1 {}", word);
  return fmt::format("{} {}s", count, word);
}

}  // namespace zenthor
