/*
 * Checks the incremental Sha256 (start, then update, then finish) against known digests, and on
 * Windows under Wine against OpenSSL's command run on the Linux side over the same file. digest_of
 * drives the three calls, feeding the input in pieces to show that splitting it does not change
 * the result, and hex turns the digest into lowercase text to compare.
 */
#include "core/platform/sha256.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

#ifdef _WIN32
#include "tests/support/wine_side.hpp"
#endif

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

std::string hex(const Sha256::Digest& digest) {
  std::string text;
  char pair[3];
  for (const std::uint8_t byte : digest) {
    // Three chars hold two digits and the terminator; %02x pads bytes below 16, so 0x0a prints as
    // 0a.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// `bytes` fed in pieces of `step` bytes (0: all at once).
std::string digest_of(const std::string& bytes, std::size_t step = 0) {
  auto digest = Sha256::start();
  EXPECT_TRUE(digest) << digest.error();
  if (!digest) return "";
  const auto all = std::as_bytes(std::span(bytes.data(), bytes.size()));
  // A step of 0 advances by all.size(), so the input goes in as one piece and empty input calls
  // update not at all; with step 63 a million bytes give 15873 full pieces and a last piece of 1
  // byte.
  for (std::size_t at = 0; at < all.size(); at += step ? step : all.size()) {
    EXPECT_TRUE(
        digest->update(all.subspan(at, std::min(all.size() - at, step ? step : all.size()))));
  }
  auto finished = digest->finish();
  EXPECT_TRUE(finished) << finished.error();
  return finished ? hex(*finished) : "";
}

// The standard's own examples, whole and in uneven pieces.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(digest_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string million(1'000'000, 'a');
  // SHA-256 works on 64-byte blocks, so pieces of 63 and 65,537 bytes end in the middle of a block
  // and test the buffering across updates.
  for (std::size_t step : {std::size_t{0}, std::size_t{63}, std::size_t{65'537}}) {
    EXPECT_EQ(digest_of(million, step),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
        << step;
  }
}

// CNG against OpenSSL's own command on the Linux side, over the same file.
TEST(Sha256, SameDigestAsOpensslOnTheLinuxSide) {
  ZENTHOR_WINDOWS_ONLY("compares the system's digest (CNG) with OpenSSL's");
#ifdef _WIN32
  test::TempDir dir;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  // Bytes that vary with position, and a length of 3 MiB plus 17, so the 1 MiB pieces leave a
  // short tail to finish with.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
  test::write_file(dir.path() / "data.bin", bytes);
  const auto file = test::linux_path(dir.path() / "data.bin");
  const auto out = test::linux_path(dir.path() / "openssl.txt");
  ASSERT_TRUE(file && out) << "needs Wine";
  // The output goes to a .part file that is renamed only on success, so the poll below never reads
  // half-written text.
  ASSERT_TRUE(test::run_linux_program(
      "/bin/sh", {"-c", "openssl dgst -sha256 -r '" + *file + "' > '" + *out + ".part' && mv '" +
                            *out + ".part' '" + *out + "'"}));
  std::string printed;
  // Polls at most 2000 times 5 ms, about 10 seconds, until the file has text.
  for (int attempt = 0; attempt < 2000 && printed.empty(); ++attempt) {
    printed = test::read_file_text(dir.path() / "openssl.txt");
    if (printed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(printed.size(), 64u) << "openssl printed nothing";
  // With -r OpenSSL prints the digest first, so its first 64 characters are the hex digest.
  EXPECT_EQ(digest_of(bytes, 1024 * 1024), printed.substr(0, 64));
#endif
}

}  // namespace
}  // namespace zenthor::platform
