/*
 * Checks one P-256 private key in DER both ways: writing must give the PKCS#8 bytes exactly, and
 * reading must accept the PKCS#8 and the bare EC key form alike and yield the same scalar and
 * point. The fixed key is hex text; from_hex turns it into bytes, and point() and scalar() copy
 * those bytes into the fixed arrays the API takes. Further tests refuse damaged or foreign keys,
 * tie truncated optional parts to p256_public_point's error text, and send keys from
 * p256_generate_key through reader and writer unchanged.
 */
#include "core/platform/p256_private_key_der.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace zenthor::platform {
namespace {

// Two hex digits per byte; because the loop needs i + 1 < size, an odd last digit is dropped
// rather than read.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// One P-256 key as OpenSSL 3 writes it: `openssl genpkey` (PKCS#8) and `openssl ec` (RFC 5915).
constexpr std::string_view kScalar =
    "b21e90d22ed1644e7f3c2b935b8b58a44e780446e04357f27913302f6729f1b9";
// Adjacent string literals join into one value, so these split lines are a single hex string.
constexpr std::string_view kPoint =
    "046e7b081cb7509e3645d31b87bc0bbb9ab1d26372a8ce500f798fca68b551116bd97d6e5e96aaa2261861600404b7"
    "1"
    "7b455a1422c567e48e9f1b7e36e12b9c7bd";
constexpr std::string_view kPkcs8 =
    "308187020100301306072a8648ce3d020106082a8648ce3d030107046d306b0201010420b21e90d22ed1644e7f3c2b"
    "9"
    "35b8b58a44e780446e04357f27913302f6729f1b9a144034200046e7b081cb7509e3645d31b87bc0bbb9ab1d26372a"
    "8"
    "ce500f798fca68b551116bd97d6e5e96aaa2261861600404b717b455a1422c567e48e9f1b7e36e12b9c7bd";
constexpr std::string_view kEcPrivateKey =
    "30770201010420b21e90d22ed1644e7f3c2b935b8b58a44e780446e04357f27913302f6729f1b9a00a06082a8648ce"
    "3"
    "d030107a144034200046e7b081cb7509e3645d31b87bc0bbb9ab1d26372a8ce500f798fca68b551116bd97d6e5e96a"
    "a"
    "a2261861600404b717b455a1422c567e48e9f1b7e36e12b9c7bd";

P256Point point() {
  P256Point p{};
  const auto bytes = from_hex(kPoint);
  // std::copy writes as many bytes as the hex decodes to, so kPoint must not decode to more than
  // P256Point holds.
  std::copy(bytes.begin(), bytes.end(), p.begin());
  return p;
}

std::array<std::uint8_t, 32> scalar() {
  std::array<std::uint8_t, 32> s{};
  const auto bytes = from_hex(kScalar);
  std::copy(bytes.begin(), bytes.end(), s.begin());
  return s;
}

TEST(P256PrivateKeyDer, WritesOpensslsPkcs8ByteForByte) {
  EXPECT_EQ(write_p256_private_key_der(scalar(), point()), from_hex(kPkcs8));
}

TEST(P256PrivateKeyDer, ReadsBothFormsOfTheSameKey) {
  for (std::string_view hex : {kPkcs8, kEcPrivateKey}) {
    auto key = read_p256_private_key_der(from_hex(hex));
    ASSERT_TRUE(key) << hex;
    EXPECT_EQ(key->scalar, scalar());
    EXPECT_EQ(key->point, point());
  }
}

TEST(P256PrivateKeyDer, RefusesOtherKeysAndBrokenForms) {
  // Returns a copy of the decoded key with one byte replaced; at counts bytes of the decoded DER,
  // not characters of the hex text.
  const auto changed = [](std::string_view hex, std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> der = from_hex(hex);
    der[at] = value;
    return der;
  };
  // Dropping the last byte leaves the outer length promising one byte more than is there;
  // appending a zero leaves a byte after the outer structure ends.
  std::vector<std::uint8_t> truncated = from_hex(kPkcs8);
  truncated.pop_back();
  std::vector<std::uint8_t> trailing = from_hex(kPkcs8);
  trailing.push_back(0);
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"empty", {}},
      {"truncated", truncated},
      {"a byte after the key", trailing},
      {"another algorithm (id-ecPublicKey changed)", changed(kPkcs8, 16, 0x02)},
      {"another curve (prime256v1 changed)", changed(kPkcs8, 26, 0x08)},
      {"PKCS#8 version 2", changed(kPkcs8, 5, 0x02)},
      {"EC key version 2", changed(kPkcs8, 33, 0x02)},
      {"compressed point", changed(kPkcs8, 73, 0x02)},
      {"another curve in the EC key's parameters", changed(kEcPrivateKey, 48, 0x08)},
  };
  // Every case must be refused; the case name is printed for any that is accepted.
  for (const auto& [name, der] : cases) EXPECT_FALSE(read_p256_private_key_der(der)) << name;
}

// An optional part ([0] curve, [1] public key) whose length runs past the end of the key: the
// header is all there is.
TEST(P256PrivateKeyDer, TruncatedOptionalPartsAreTheKeyError) {
  // The fourth case wraps the same broken inner key in a PKCS#8 envelope, so the refusal must come
  // through from the inner parse as well.
  const std::pair<const char*, std::string_view> cases[] = {
      {"curve parameters", "300a020101040101a082ffff"},
      {"public key", "300a020101040101a182ffff"},
      {"curve parameters, short length", "3008020101040101a005"},
      {"public key inside PKCS#8",
       "3026020100301306072a8648ce3d020106082a8648ce3d030107040c300a020101040101a182ffff"},
  };
  for (const auto& [name, hex] : cases) {
    const auto der = from_hex(hex);
    EXPECT_FALSE(read_p256_private_key_der(der)) << name;
    // What a caller sees: the same refusal as for any other key that is not one.
    auto point = p256_public_point(der);
    ASSERT_FALSE(point) << name;
    EXPECT_EQ(point.error(), "not a P-256 private key") << name;
  }
}

// The system's own key generation writes the same form this file reads and writes.
TEST(P256PrivateKeyDer, SystemKeysPassThroughUnchanged) {
  auto pair = p256_generate_key();
  ASSERT_TRUE(pair) << pair.error();
  auto key = read_p256_private_key_der(pair->private_der);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->point, pair->point);
  // Writing back the scalar that was read, with the generated point, must reproduce the
  // generator's DER byte for byte, so reader, writer and key generation agree on one form.
  EXPECT_EQ(write_p256_private_key_der(key->scalar, pair->point), pair->private_der);
}

}  // namespace
}  // namespace zenthor::platform
