// Any Range header against a file of any size, as `zenthor serve` answers whoever asks it. An
// answer must stay inside the file: a partial answer names bytes that exist, first to last.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/serve/byte_ranges.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zenthor::cli::ByteRangeAnswer;
  // The first eight bytes are the file's size; small sizes are the interesting ones.
  if (size < 8) return 0;
  std::uint64_t file_size = 0;
  std::memcpy(&file_size, data, sizeof file_size);
  if ((file_size >> 63) == 0) file_size %= 4096;
  const std::string_view header(reinterpret_cast<const char*>(data + 8), size - 8);

  const ByteRangeAnswer answer = zenthor::cli::parse_byte_ranges(header, file_size);
  if (answer.kind == ByteRangeAnswer::Kind::Partial &&
      (answer.first > answer.last || answer.last >= file_size)) {
    std::abort();
  }
  return 0;
}
