/*
 * Reads a Range header against one file size and settles on the whole file, one partial span, or
 * unsatisfiable. The unit must be "bytes" in any letter case; the set after "=" is split on
 * commas, each non-empty spec is read by read_range, and any malformed spec or more than
 * kMaxByteRanges specs sends the whole file. Satisfiable spans are sorted by start and merged when
 * they overlap or touch, and only a single remaining span is answered as partial.
 */
#include "tools/serve/byte_ranges.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace zenthor::cli {

namespace {

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Decimal digits only; a number too large for 64 bits reads as the largest value, which is past
// the end of any file.
std::optional<std::uint64_t> read_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The check comes before the multiply: once value*10+digit would pass the maximum it
    // saturates, and later digits keep it there.
    value = value > (kHuge - digit) / 10 ? kHuge : value * 10 + digit;
  }
  return value;
}

struct Span {
  std::uint64_t first;
  std::uint64_t last;
};

// One range-spec; nothing when it breaks the grammar. `satisfiable` is cleared for a range that
// lies past the end (or a zero-length suffix).
std::optional<Span> read_range(std::string_view spec, std::uint64_t size, bool& satisfiable) {
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view before = spec.substr(0, dash);
  const std::string_view after = spec.substr(dash + 1);
  // Set to false up front so a spec that breaks the grammar also leaves it false.
  satisfiable = false;
  if (before.empty()) {
    const auto suffix = read_number(after);
    if (!suffix) return std::nullopt;
    // A suffix of 0 asks for no bytes and an empty file has none to give, so both are
    // unsatisfiable rather than malformed.
    if (*suffix == 0 || size == 0) return Span{};
    satisfiable = true;
    // A suffix longer than the file takes all of it: "-500" on a 200-byte file gives 0..199, and
    // on a 1000-byte file gives 500..999.
    return Span{size - std::min(*suffix, size), size - 1};
  }
  const auto first = read_number(before);
  if (!first) return std::nullopt;
  // An open end such as "100-" reaches the end of the file through the clamp below.
  std::uint64_t last = kHuge;
  if (!after.empty()) {
    const auto given = read_number(after);
    if (!given || *given < *first) return std::nullopt;
    last = *given;
  }
  // Only the start decides satisfiability: on a 1000-byte file "900-2000" gives 900..999, and
  // "1000-" is unsatisfiable.
  if (*first >= size) return Span{};
  satisfiable = true;
  return Span{*first, std::min(last, size - 1)};
}

bool unit_is_bytes(std::string_view unit) {
  constexpr std::string_view kBytes = "bytes";
  return unit.size() == kBytes.size() &&
         std::equal(unit.begin(), unit.end(), kBytes.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

}  // namespace

ByteRangeAnswer parse_byte_ranges(std::string_view header, std::uint64_t size) {
  const ByteRangeAnswer whole;
  const std::size_t equals = header.find('=');
  if (equals == std::string_view::npos || !unit_is_bytes(trim(header.substr(0, equals)))) {
    return whole;
  }
  std::string_view set = header.substr(equals + 1);

  std::vector<Span> spans;
  std::size_t specs = 0;
  while (true) {
    const std::size_t comma = set.find(',');
    const std::string_view spec = trim(set.substr(0, comma));
    if (!spec.empty()) {  // list syntax allows empty elements
      // The limit counts specs as written, before any are dropped as unsatisfiable or merged.
      if (++specs > kMaxByteRanges) return whole;
      bool satisfiable = false;
      const std::optional<Span> span = read_range(spec, size, satisfiable);
      if (!span) return whole;
      if (satisfiable) spans.push_back(*span);
    }
    if (comma == std::string_view::npos) break;
    set.remove_prefix(comma + 1);
  }
  if (specs == 0) return whole;
  // There were specs but none fitted the file, for example "bytes=5000-" on a 1000-byte file.
  if (spans.empty()) return {.kind = ByteRangeAnswer::Kind::Unsatisfiable};

  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.first < b.first; });
  std::vector<Span> merged{spans.front()};
  for (const Span& span : spans) {
    Span& last = merged.back();
    // The first pass meets spans.front() itself, which merges into itself unchanged; after that
    // 0..99 and 100..199 merge into 0..199, while 0..99 and 101..199 stay apart.
    if (span.first <= last.last || span.first - last.last == 1) {
      last.last = std::max(last.last, span.last);
    } else {
      merged.push_back(span);
    }
  }
  if (merged.size() > 1) return whole;
  return {.kind = ByteRangeAnswer::Kind::Partial, .first = merged[0].first, .last = merged[0].last};
}

}  // namespace zenthor::cli
