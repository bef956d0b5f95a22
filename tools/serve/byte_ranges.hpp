#pragma once

// The answer to a Range request header for one file, as HTTP has it (RFC 9110, section 14): a
// header that is not a valid "bytes=" set is ignored, a set with no satisfiable range is refused
// (416), and ranges are clamped to the file. Overlapping or adjacent ranges are merged; when more
// than one range is left, or the set holds more than kMaxByteRanges ranges, the whole file is
// sent, which HTTP allows instead of a multi-part answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zenthor::cli {

inline constexpr std::size_t kMaxByteRanges = 16;

struct ByteRangeAnswer {
  enum class Kind {
    Whole,          // 200 with the whole file
    Partial,        // 206 with bytes first..last (inclusive)
    Unsatisfiable,  // 416 with "Content-Range: bytes */{size}"
  };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

ByteRangeAnswer parse_byte_ranges(std::string_view header, std::uint64_t size);

}  // namespace zenthor::cli
