#include "core/sync/file_hash.hpp"

#include <string>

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

// Sizes around the 1 MiB block: a fault in carrying bytes from one block to the next shows here.
TEST(FileSha256, FilesAroundTheBlockSize) {
  test::TempDir dir;
  constexpr std::size_t kMiB = 1024 * 1024;
  for (std::size_t size : {kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    fs::path file = dir.path() / "blob.iwd";
    test::write_file(file, bytes);
    auto digest = file_sha256(file);
    ASSERT_TRUE(digest) << digest.error().to_string();
    EXPECT_EQ(*digest, reference_sha256(bytes));
  }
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
