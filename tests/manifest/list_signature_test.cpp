#include "core/manifest/list_signature.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/manifest/signature_encoding.hpp"
#include "core/platform/ecdsa_signature_der.hpp"

namespace zenthor {
namespace {

using platform::der_to_raw_signature;
using platform::raw_to_der_signature;
using RawSignature = platform::P256Signature;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                 {"f", "Zg=="},
                                                                 {"fo", "Zm8="},
                                                                 {"foo", "Zm9v"},
                                                                 {"foob", "Zm9vYg=="},
                                                                 {"fooba", "Zm9vYmE="},
                                                                 {"foobar", "Zm9vYmFy"},
                                                                 {"\xff\xfe", "//4="}};
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), text);
    EXPECT_EQ(base64_decode(text), bytes_of(plain)) << text;
  }
}

TEST(Base64Test, RefusesAnythingButTheCanonicalForm) {
  for (std::string_view text : {"Zg=", "Zg", "Zh==", "Zm9=", "Z===", "Zm=v", "Zm9v====", "Zm9v\n",
                                " Zm9v", "Zm-v", "Zm9_", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

// r with leading zero bytes (a short INTEGER) and s with its top bit set (a zero byte in front).
RawSignature sample_raw() {
  RawSignature raw{};
  raw[31] = 0x05;
  raw[32] = 0x80;
  for (std::size_t i = 33; i < 64; ++i) raw[i] = 0x11;
  return raw;
}

std::vector<std::uint8_t> sample_der() {
  std::vector<std::uint8_t> der = {0x30, 0x26, 0x02, 0x01, 0x05, 0x02, 0x21, 0x00, 0x80};
  der.insert(der.end(), 31, 0x11);
  return der;
}

TEST(SignatureFormTest, ConvertsBetweenDerAndRawBothWays) {
  EXPECT_EQ(raw_to_der_signature(sample_raw()), sample_der());
  EXPECT_EQ(der_to_raw_signature(sample_der()), sample_raw());
}

TEST(SignatureFormTest, RefusesDerThatIsNotTwoMinimalPositiveIntegers) {
  const auto changed = [](auto edit) {
    std::vector<std::uint8_t> der = sample_der();
    edit(der);
    return der;
  };
  const std::vector<std::vector<std::uint8_t>> cases = {
      changed([](auto& d) { d[0] = 0x31; }),  // not a sequence
      changed([](auto& d) { d[1] = 0x27; }),  // length disagrees
      changed([](auto& d) {
        d.push_back(0);
        d[1] = 0x27;
      }),                                     // bytes after s
      changed([](auto& d) { d[4] = 0x85; }),  // negative r
      changed([](auto& d) {
        d.erase(d.begin() + 7);
        d[6] = 0x20;
        d[1] = 0x25;
      }),                                                      // negative s
      {0x30, 0x07, 0x02, 0x02, 0x00, 0x05, 0x02, 0x01, 0x01},  // r with a needless zero
      {0x30, 0x03, 0x02, 0x01, 0x05},                          // s missing
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(der_to_raw_signature(cases[i])) << "case " << i;
  }
  std::vector<std::uint8_t> too_long = {0x30, 0x26, 0x02, 0x21, 0x01};  // 33-byte r
  too_long.insert(too_long.end(), 32, 0x01);
  too_long.insert(too_long.end(), {0x02, 0x01, 0x01});
  too_long[1] = static_cast<std::uint8_t>(too_long.size() - 2);
  EXPECT_FALSE(der_to_raw_signature(too_long));
}

// Made once with the openssl command line (a P-256 key; `openssl dgst -sha256 -sign`, DER
// converted to r||s): any implementation of the fixed forms must accept it.
constexpr std::string_view kFixedPublicKey =
    "BIHq4TLUaEw89syEXWYpFT4Wh8cUPiF+M2mYtKPHnj779Viajp5gkYgHjWz+nKUPIdvminH419tgjPCCyr7z0AM=";
constexpr std::string_view kFixedSignature =
    "cY357lg9p2WUxuGODBlvGUGGVV16aW/wns+WBMP+bHiJ6Ub86l+b4q9CtbsigK1uQfRvwSOrCAPC/JM14BUNQw==\n";
constexpr std::string_view kFixedBytes = "{\"format\":1}\n";

TEST(ListSignatureTest, AcceptsTheFixedSignatureAndNothingChanged) {
  EXPECT_EQ(verify_list(kFixedPublicKey, kFixedBytes, kFixedSignature), true);
  EXPECT_EQ(verify_list(kFixedPublicKey, "{\"format\":2}\n", kFixedSignature), false);
  EXPECT_EQ(verify_list(kFixedPublicKey, kFixedBytes.substr(0, 12), kFixedSignature), false);
  std::string flipped(kFixedSignature);
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(verify_list(kFixedPublicKey, kFixedBytes, flipped), false);
  EXPECT_EQ(verify_list(kFixedPublicKey, kFixedBytes, ""), false);
  EXPECT_EQ(verify_list(kFixedPublicKey, kFixedBytes, "not base64\n"), false);
}

TEST(ListSignatureTest, SignsWhatItsPublicKeyVerifies) {
  auto key = generate_list_key();
  ASSERT_TRUE(key) << key.error().to_string();
  EXPECT_TRUE(key->private_pem.starts_with("-----BEGIN PRIVATE KEY-----"));
  EXPECT_EQ(key->public_key.size(), 88u);  // 65 bytes
  EXPECT_EQ(list_public_key(key->private_pem), key->public_key);

  auto signature = sign_list(key->private_pem, "list bytes");
  ASSERT_TRUE(signature) << signature.error().to_string();
  EXPECT_EQ(signature->size(), 88u);  // 64 bytes, one line
  EXPECT_EQ(verify_list(key->public_key, "list bytes", *signature), true);
  EXPECT_EQ(verify_list(key->public_key, "list bytes", *signature + "\r\n"), true);
  EXPECT_EQ(verify_list(kFixedPublicKey, "list bytes", *signature), false) << "another key";
}

// One P-256 key as OpenSSL writes it (`openssl genpkey`, then `openssl ec` for the older form),
// and its public key.
constexpr std::string_view kOpensslPkcs8 =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgsh6Q0i7RZE5/PCuT\n"
    "W4tYpE54BEbgQ1fyeRMwL2cp8bmhRANCAARuewgct1CeNkXTG4e8C7uasdJjcqjO\n"
    "UA95j8potVERa9l9bl6WqqImGGFgBAS3F7RVoUIsVn5I6fG3424Suce9\n"
    "-----END PRIVATE KEY-----\n";
constexpr std::string_view kOpensslEcKey =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEILIekNIu0WROfzwrk1uLWKROeARG4ENX8nkTMC9nKfG5oAoGCCqGSM49\n"
    "AwEHoUQDQgAEbnsIHLdQnjZF0xuHvAu7mrHSY3KozlAPeY/KaLVREWvZfW5elqqi\n"
    "JhhhYAQEtxe0VaFCLFZ+SOnxt+NuErnHvQ==\n"
    "-----END EC PRIVATE KEY-----\n";
constexpr std::string_view kOpensslPublicKey =
    "BG57CBy3UJ42RdMbh7wLu5qx0mNyqM5QD3mPymi1URFr2X1uXpaqoiYYYWAEBLcXtFWhQixWfkjp8bfjbhK5x70=";

TEST(ListSignatureTest, KeyFilesOpensslWroteSignListsTheirPublicKeyVerifies) {
  for (std::string_view pem : {kOpensslPkcs8, kOpensslEcKey}) {
    EXPECT_EQ(list_public_key(pem), kOpensslPublicKey) << pem;
    auto signature = sign_list(pem, kFixedBytes);
    ASSERT_TRUE(signature) << signature.error().to_string();
    EXPECT_EQ(verify_list(kOpensslPublicKey, kFixedBytes, *signature), true);
  }
}

TEST(PrivateKeyPemTest, WritesTheTextOpensslWrites) {
  auto der = private_key_der(kOpensslPkcs8);
  ASSERT_TRUE(der);
  EXPECT_EQ(der->size(), 138u);
  EXPECT_EQ(private_key_pem(*der), kOpensslPkcs8);
  // Windows line ends and text around the block are fine.
  std::string crlf = "key for the list\r\n";
  for (char c : kOpensslPkcs8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(private_key_der(crlf), der);
}

TEST(PrivateKeyPemTest, ReadsOnlyUnencryptedKeyBlocks) {
  std::string encrypted(kOpensslPkcs8);
  encrypted.replace(encrypted.find("BEGIN "), 6, "BEGIN ENCRYPTED ");
  encrypted.replace(encrypted.find("END "), 4, "END ENCRYPTED ");
  std::string no_end(kOpensslPkcs8.substr(0, 100));
  for (std::string_view text : {std::string_view(""), std::string_view("MIGHAgEA"),
                                std::string_view(encrypted), std::string_view(no_end),
                                std::string_view("-----BEGIN PRIVATE KEY-----\n!!!!\n"
                                                 "-----END PRIVATE KEY-----\n")}) {
    EXPECT_FALSE(private_key_der(text)) << text;
  }
}

TEST(ListSignatureTest, UnusableKeysAreErrorsNotFailedChecks) {
  std::string off_curve(kFixedPublicKey);
  off_curve[10] = off_curve[10] == 'A' ? 'B' : 'A';
  const std::string compressed = base64_encode(std::vector<std::uint8_t>(33, 0x02));
  for (std::string_view key :
       {std::string_view(""), std::string_view("not a key"), std::string_view(off_curve),
        std::string_view(compressed), kFixedSignature}) {
    EXPECT_FALSE(check_list_public_key(key)) << key;
    EXPECT_FALSE(verify_list(key, kFixedBytes, kFixedSignature)) << key;
  }
  EXPECT_TRUE(check_list_public_key(kFixedPublicKey));
  EXPECT_FALSE(sign_list("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", "x"));
  EXPECT_FALSE(list_public_key("not a key"));
}

}  // namespace
}  // namespace zenthor
