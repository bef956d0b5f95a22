#include "core/sync/file_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <vector>

#include "core/platform/file_reader.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/sha256.hpp"

namespace zenthor {
namespace {

// Each piece is hashed right after the system copied it in. While it is small enough to stay in
// the processor's cache, the copy and the hash each touch memory once; a piece larger than the
// cache is written out to memory by the copy and fetched back by the hash.
constexpr std::size_t kPieceSize = 128 * 1024;

std::string to_hex(const platform::Sha256::Digest& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

// Digests the pieces `read_piece` gives until it returns 0.
template <typename ReadPiece>
Result<std::string> digest_pieces(const std::filesystem::path& path, ReadPiece read_piece,
                                  const ReadObserver& on_read = {}) {
  auto digest = platform::Sha256::start();
  if (!digest) return fail(Error(digest.error()).context("SHA-256 is not available"));

  // One buffer per call keeps memory flat however large the file is.
  std::vector<std::byte> buffer(kPieceSize);
  const std::span<std::byte> piece(buffer);
  for (;;) {
    std::expected<std::size_t, std::error_code> got = read_piece(piece);
    if (!got)
      return fail(Error::system(got.error()).context("read " + platform::path_to_utf8(path)));
    if (*got == 0) break;
    if (!digest->update(piece.first(*got))) return fail("SHA-256 update failed");
    if (on_read && !on_read(*got)) return fail("cancelled");
  }

  auto finished = digest->finish();
  if (!finished) return fail(Error(finished.error()).context("SHA-256 finish failed"));
  return to_hex(*finished);
}

}  // namespace

Result<std::string> file_sha256(const std::filesystem::path& path, const ReadObserver& on_read) {
  auto reader = platform::FileReader::open(path);
  if (!reader)
    return fail(Error::system(reader.error()).context("open " + platform::path_to_utf8(path)));
  return digest_pieces(
      path, [&](std::span<std::byte> buffer) { return reader->read(buffer); }, on_read);
}

Result<std::string> file_sha256(const platform::FileHandle& file,
                                const std::filesystem::path& path) {
  std::uint64_t offset = 0;
  return digest_pieces(path, [&](std::span<std::byte> buffer) {
    auto got = file.read_at(offset, buffer);
    if (got) offset += *got;
    return got;
  });
}

}  // namespace zenthor
