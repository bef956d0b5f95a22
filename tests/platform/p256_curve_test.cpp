/*
 * Checks p256_point_on_curve against fixed uncompressed points built from hex coordinates, and
 * against the points of keys made by p256_generate_key. point_of puts the 04 prefix before the two
 * coordinates and parses the text two hex digits at a time, so every case is a full point whose
 * only difference is the bytes under test.
 */
#include "core/platform/p256_curve.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zenthor::platform {
namespace {

// point.size() decides how many byte pairs are read; if x and y are too short, hex runs out and
// substr or std::stoi throws instead of leaving bytes zero.
P256Point point_of(std::string_view x, std::string_view y) {
  const std::string hex = "04" + std::string(x) + std::string(y);
  P256Point point{};
  for (std::size_t i = 0; i < point.size(); ++i) {
    point[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return point;
}

constexpr std::string_view kGx = "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
constexpr std::string_view kGy = "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
// p - Gy: the generator's mirror image, on the curve too.
constexpr std::string_view kMinusGy =
    "b01cbd1c01e58065711814b583f061e9d431cca994cea1313449bf97c840ae0a";
constexpr std::string_view kPrime =
    "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";

TEST(P256Curve, TellsPointsOnTheCurveFromOthers) {
  // Swaps Gy's last hex digit, 5, for 6, so y is exactly one more than the generator's and the
  // point falls just off the curve.
  const std::string gy_plus_one = std::string(kGy.substr(0, 63)) + "6";
  const std::pair<const char*, std::pair<P256Point, bool>> cases[] = {
      {"generator", {point_of(kGx, kGy), true}},
      {"generator's negation", {point_of(kGx, kMinusGy), true}},
      {"y off by one", {point_of(kGx, gy_plus_one), false}},
      {"x equal to p", {point_of(kPrime, kGy), false}},
      {"zero", {point_of(std::string(64, '0'), std::string(64, '0')), false}},
  };
  for (const auto& [name, c] : cases) EXPECT_EQ(p256_point_on_curve(c.first), c.second) << name;
  P256Point compressed = point_of(kGx, kGy);
  // Only the prefix byte changes to 0x02, so the coordinates still lie on the curve: the checker
  // must refuse the compressed tag itself.
  compressed[0] = 0x02;
  EXPECT_FALSE(p256_point_on_curve(compressed));
}

TEST(P256Curve, KeysTheSystemMakesAreOnIt) {
  // Three fresh keys, so one lucky point cannot pass alone.
  for (int i = 0; i < 3; ++i) {
    auto pair = p256_generate_key();
    ASSERT_TRUE(pair) << pair.error();
    EXPECT_TRUE(p256_point_on_curve(pair->point));
  }
}

}  // namespace
}  // namespace zenthor::platform
