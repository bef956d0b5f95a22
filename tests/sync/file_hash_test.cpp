#include "core/sync/file_hash.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <openssl/evp.h>
#endif

#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

// The digest of the bytes in memory through the system's one-shot call (OpenSSL's on Linux,
// CNG's on Windows), not through the incremental digest the file hash uses.
std::string reference_sha256(const std::string& bytes) {
  unsigned char digest[64];
  unsigned int length = 32;
#ifdef _WIN32
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  EXPECT_EQ(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0), 0);
  EXPECT_EQ(
      ::BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), digest, length),
      0);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
#else
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
#endif
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xf];
  }
  return hex;
}

TEST(FileSha256, KnownDigests) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"million a", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir.path() / c.name;
    test::write_file(file, c.bytes);
    auto digest = file_sha256(file);
    ASSERT_TRUE(digest) << digest.error().to_string();
    EXPECT_EQ(*digest, c.digest);
  }
}

// Sizes around the piece the file is read in (128 KiB) and the 1 MiB blocks it used to be read
// in: a fault in carrying bytes from one piece to the next shows here, by name and by open file.
TEST(FileSha256, FilesAroundThePieceSize) {
  test::TempDir dir;
  constexpr std::size_t kPiece = 128 * 1024;
  constexpr std::size_t kMiB = 1024 * 1024;
  for (std::size_t size : {kPiece - 1, kPiece, kPiece + 1, kMiB - 1, kMiB + 1, 3 * kMiB + 17}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    fs::path file = dir.path() / "blob.iwd";
    test::write_file(file, bytes);
    auto digest = file_sha256(file);
    ASSERT_TRUE(digest) << digest.error().to_string();
    EXPECT_EQ(*digest, reference_sha256(bytes));

    auto open = platform::FileHandle::open_for_reading(file);
    ASSERT_TRUE(open);
    std::byte first[100];
    ASSERT_EQ(open->read(first).value(), std::min(size, sizeof first));  // moves the position
    auto by_handle = file_sha256(*open, file);
    ASSERT_TRUE(by_handle) << by_handle.error().to_string();
    EXPECT_EQ(*by_handle, *digest) << "read from the first byte whatever the position";
  }
}

// The observer hears every byte, piece by piece, and can give the file up.
TEST(FileSha256, TheObserverHearsEachPieceAndMayGiveUp) {
  test::TempDir dir;
  const std::string bytes(1024 * 1024 + 5, 'p');
  test::write_file(dir.path() / "a.iwd", bytes);

  std::vector<std::size_t> pieces;
  auto digest = file_sha256(dir.path() / "a.iwd", [&](std::size_t piece) {
    pieces.push_back(piece);
    return true;
  });
  ASSERT_TRUE(digest) << digest.error().to_string();
  EXPECT_EQ(*digest, reference_sha256(bytes));
  EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::size_t{0}), bytes.size());
  EXPECT_GT(pieces.size(), 1u);

  std::size_t heard = 0;
  auto given_up = file_sha256(dir.path() / "a.iwd", [&](std::size_t) { return ++heard < 2; });
  ASSERT_FALSE(given_up);
  EXPECT_EQ(given_up.error().to_string(), "cancelled");
  EXPECT_EQ(heard, 2u) << "no piece is read after the observer said stop";
}

TEST(FileSha256, MissingFileNamesTheOpen) {
  test::TempDir dir;
  fs::path file = dir.path() / "gone.iwd";
  auto digest = file_sha256(file);
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().to_string(), "open " + file.string() + ": No such file or directory");
}

TEST(FileSha256, FolderFailsWithoutADigest) {
  test::TempDir dir;
  auto digest = file_sha256(dir.path());
  ASSERT_FALSE(digest);
  EXPECT_NE(digest.error().to_string().find(dir.path().string()), std::string::npos);
}

}  // namespace
}  // namespace zenthor
