#include "core/sync/file_hash.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "core/foundation/openssl_library.hpp"
#include "core/platform/file_reader.hpp"

namespace zenthor {
namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;

struct DigestContextFree {
  const OpenSslLibrary* openssl;
  void operator()(EVP_MD_CTX* context) const { openssl->md_ctx_free(context); }
};

std::string to_hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return hex;
}

// Digests the blocks `read_block` gives until it returns 0.
template <typename ReadBlock>
Result<std::string> digest_blocks(const std::filesystem::path& path, ReadBlock read_block,
                                  const ReadObserver& on_read = {}) {
  auto openssl = openssl_library();
  if (!openssl) return fail(std::move(openssl).error().context("SHA-256 is not available"));
  const OpenSslLibrary& ssl = **openssl;

  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(ssl.md_ctx_new(), {&ssl});
  if (!context || ssl.digest_init(context.get(), ssl.sha256(), nullptr) != 1) {
    return fail("SHA-256 is not available");
  }

  // One buffer per call keeps memory flat however large the file is.
  std::vector<std::byte> buffer(kBlockSize);
  for (;;) {
    std::expected<std::size_t, std::error_code> got = read_block(buffer);
    if (!got) return fail(Error::system(got.error()).context("read " + path.string()));
    if (*got == 0) break;
    if (ssl.digest_update(context.get(), buffer.data(), *got) != 1) {
      return fail("SHA-256 update failed");
    }
    if (on_read) on_read(*got);
  }

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (ssl.digest_final(context.get(), digest.data(), &length) != 1) {
    return fail("SHA-256 finish failed");
  }
  return to_hex(digest.data(), length);
}

}  // namespace

Result<std::string> file_sha256(const std::filesystem::path& path, const ReadObserver& on_read) {
  auto reader = platform::FileReader::open(path);
  if (!reader) return fail(Error::system(reader.error()).context("open " + path.string()));
  return digest_blocks(
      path, [&](std::span<std::byte> buffer) { return reader->read(buffer); }, on_read);
}

Result<std::string> file_sha256(const platform::FileHandle& file,
                                const std::filesystem::path& path) {
  std::uint64_t offset = 0;
  return digest_blocks(path, [&](std::span<std::byte> buffer) {
    auto got = file.read_at(offset, buffer);
    if (got) offset += *got;
    return got;
  });
}

}  // namespace zenthor
