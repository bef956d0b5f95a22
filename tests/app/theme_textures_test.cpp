/*
 * Checks the procedurally drawn theme images, the decoded logo and its mipmap chain, and the step
 * that turns those images into texture handles. Each image formula is traced at a few sample
 * pixels against values computed by hand, using the rounding rule of adding 0.5 and truncating.
 * mipmap_levels is tested on tiny images, where every averaging step can be checked. make_textures
 * receives an upload callable, passes each image through it, and records the returned handles so
 * that theme_textures() hands back the same ones later. A logo that cannot be decoded still
 * produces a full set of textures.
 */
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/textures.hpp"
#include "assets/logo_png.hpp"

namespace zenthor {
namespace {

using Rgba = std::array<int, 4>;

// Copies the four channels of one pixel into ints, so a whole pixel can be compared against an
// Rgba literal in a single EXPECT_EQ.
Rgba at(const Image& image, int x, int y) {
  const auto p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// The position is the x coordinate for the 256 x 1 strips and the y coordinate for the 1 x 64
// backdrop.
struct PixelCase {
  int position;
  Rgba expected;
};

TEST(TextureFormulas, EmberGradientRunsFromEmberToAmber) {
  const Image image = ember_gradient_image();
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 1);
  EXPECT_FALSE(image.premultiplied);
  EXPECT_EQ(image.filter, TextureFilter::Linear);
  // t = x / 255; (255, 90 + 86t, 31 - 31t, 255), each channel + 0.5 and truncated.
  const PixelCase cases[] = {
      {0, {255, 90, 31, 255}},
      {128, {255, 133, 15, 255}},  // 133.17, 15.44
      {255, {255, 176, 0, 255}},
  };
  for (const PixelCase& c : cases) EXPECT_EQ(at(image, c.position, 0), c.expected) << c.position;
}

TEST(TextureFormulas, EmberFadeIsTransparentAtBothEndsAndOpaqueEmberInTheMiddle) {
  const Image image = ember_fade_image();
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 1);
  EXPECT_TRUE(image.premultiplied);
  // f = 1 - |2t - 1|; premultiplied (255f, 90f, 31f, 255f).
  const PixelCase cases[] = {
      {0, {0, 0, 0, 0}},         {64, {128, 45, 16, 128}},  // f = 0.50196
      {127, {254, 90, 31, 254}},                            // f = 0.99608
      {128, {254, 90, 31, 254}}, {255, {0, 0, 0, 0}},
  };
  for (const PixelCase& c : cases) EXPECT_EQ(at(image, c.position, 0), c.expected) << c.position;
}

TEST(TextureFormulas, HeaderBackdropRunsFromDarkBrownToNearBlack) {
  const Image image = header_backdrop_image();
  ASSERT_EQ(image.width, 1);
  ASSERT_EQ(image.height, 64);
  // t = y / 63; (38 - 27t, 19 - 8t, 13, 255).
  const PixelCase cases[] = {
      {0, {38, 19, 13, 255}},
      {32, {24, 15, 13, 255}},  // 24.29, 14.94
      {63, {11, 11, 13, 255}},
  };
  for (const PixelCase& c : cases) EXPECT_EQ(at(image, 0, c.position), c.expected) << c.position;
}

TEST(LogoImage, DecodesTheBuiltInLogoAt512Square) {
  const Image image = logo_image(assets::logo_png());
  EXPECT_EQ(image.width, 512);
  EXPECT_EQ(image.height, 512);
  EXPECT_EQ(image.filter, TextureFilter::LinearMipmapped);
  EXPECT_EQ(at(image, 0, 0)[3], 0) << "the corners are transparent";
  EXPECT_EQ(at(image, 256, 256)[3], 255) << "the badge is opaque";
}

TEST(LogoImage, CarriesItsMipmapLevelsDownToOnePixel) {
  const Image image = logo_image(assets::logo_png());
  // Halving 512 nine times reaches 1 (256, 128, ..., 1). The loop halves side before each
  // comparison, so level k is checked against 512 >> (k + 1).
  ASSERT_EQ(image.mipmaps.size(), 9u);
  int side = 512;
  for (const Image& level : image.mipmaps) {
    side /= 2;
    EXPECT_EQ(level.width, side);
    EXPECT_EQ(level.height, side);
  }
  // mipmaps[0] is 256 square, so (128, 128) is its centre, the same spot as (256, 256) in the
  // full-size image.
  EXPECT_EQ(at(image.mipmaps[0], 0, 0)[3], 0) << "the corners stay transparent";
  EXPECT_EQ(at(image.mipmaps[0], 128, 128)[3], 255) << "the badge stays opaque";
}

// Packs raw RGBA bytes, four per pixel and row by row, into an Image, leaving its other fields at
// their defaults.
Image image_of(int width, int height, std::vector<std::uint8_t> rgba) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba = std::move(rgba);
  return image;
}

TEST(MipmapLevels, HalveTheSizeAndAverageEachRowsPairThenTheRowsRoundingUp) {
  struct Case {
    const char* name;
    Image image;
    std::vector<std::pair<int, int>> sizes;
    Rgba first_pixel_of_last;
  };
  // Each step takes the mean of two values rounded up, (a + b + 1) / 2, first across a row and
  // then down the rows. In the first case green goes 3 -> 2 -> 1 and blue 255 -> 128 -> 64. In the
  // 4 x 1 strip, 10, 20, 30, 41 give 15 and 36, then 26, and the height stays at 1. In the 3 x 1
  // strip, 10 and 20 give 15 and the 99 is dropped.
  const Case cases[] = {
      // Red: rows (0, 0) and (0, 1) give 0 and 1, then 1, where the rounded mean of 0.25 is 0.
      {"rounding of each step",
       image_of(2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 255, 255}),
       {{1, 1}},
       {1, 1, 64, 64}},
      {"wide image, the short side stays one pixel",
       image_of(4, 1, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 41, 0, 0, 0}),
       {{2, 1}, {1, 1}},
       {(15 + 36 + 1) / 2, 0, 0, 0}},
      {"odd width: the last column is left out",
       image_of(3, 1, {10, 0, 0, 0, 20, 0, 0, 0, 99, 0, 0, 0}),
       {{1, 1}},
       {15, 0, 0, 0}},
      {"one pixel has no smaller level", image_of(1, 1, {1, 2, 3, 4}), {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Image> levels = mipmap_levels(c.image);
    std::vector<std::pair<int, int>> sizes;
    for (const Image& level : levels) sizes.emplace_back(level.width, level.height);
    EXPECT_EQ(sizes, c.sizes) << c.name;
    // A one-pixel image yields no levels, so that case has no last pixel to compare.
    if (!levels.empty()) {
      EXPECT_EQ(at(levels.back(), 0, 0), c.first_pixel_of_last) << c.name;
    }
  }
}

TEST(LogoImage, SomethingThatDoesNotDecodeBecomesOneTransparentPixel) {
  const std::vector<unsigned char> broken = {0x89, 'P', 'N', 'G', 1, 2, 3};
  // Both an empty buffer and a few bytes that do not decode must take the fallback path.
  for (const std::vector<unsigned char>& bytes : {std::vector<unsigned char>{}, broken}) {
    const Image image = logo_image(bytes);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    // The fallback is one fully zero pixel, so a failed decode still yields an image that can be
    // uploaded.
    EXPECT_EQ(at(image, 0, 0), (Rgba{0, 0, 0, 0}));
  }
}

TEST(GlowImage, IsEmberAtFullStrengthInsideAndFadesToNothingOutside) {
  // A 100 x 60 shape blurred by 40: the image covers 140 x 100 points, one pixel a point.
  const Image image = glow_image(100.0f, 60.0f, 10.0f, 40.0f, 0.5f, 1.0f);
  ASSERT_EQ(image.width, 140);
  ASSERT_EQ(image.height, 100);
  EXPECT_EQ(at(image, 70, 50), (Rgba{255, 90, 31, 128})) << "the middle is at the given alpha";
  EXPECT_EQ(at(image, 0, 50)[3], 0) << "the outer edge has faded out";
  EXPECT_EQ(at(image, 70, 0)[3], 0);
  // x = 20 is where the shape begins after the 20-point margin. The bounds 50..78 bracket half of
  // the full 128, which is 64.
  const int edge = at(image, 20, 50)[3];  // on the shape's edge: half way
  EXPECT_GT(edge, 50);
  EXPECT_LT(edge, 78);
  // (25, 7) is 5 points in from the left edge and 13 above the top edge, near a corner; (25, 50)
  // is the same 5 points in but half way down the side.
  EXPECT_LT(at(image, 25, 7)[3], at(image, 25, 50)[3]) << "rounded corners are softer";
}

TEST(MakeTextures, UploadsTheTexturesAndKeepsTheirHandles) {
  std::vector<std::pair<int, int>> sizes;
  std::intptr_t next = 1;
  // The callable records each image's size and returns handles 1, 2, 3 and so on. The expected
  // order is the logo, the gradient, the fade, the backdrop, and then an 89 x 63 image.
  const Textures textures = make_textures([&](const Image& image) {
    sizes.emplace_back(image.width, image.height);
    return reinterpret_cast<ImTextureID>(next++);
  });
  EXPECT_EQ(sizes,
            (std::vector<std::pair<int, int>>{{512, 512}, {256, 1}, {256, 1}, {1, 64}, {89, 63}}));
  // Getting the same handles back from theme_textures() shows that make_textures stores what the
  // uploads returned.
  EXPECT_EQ(theme_textures().logo, textures.logo);
  EXPECT_EQ(theme_textures().header_backdrop, textures.header_backdrop);
  EXPECT_NE(textures.ember_gradient, textures.ember_fade);
}

TEST(MakeTextures, ABrokenLogoStillGivesEveryTexture) {
  int uploads = 0;
  const std::vector<unsigned char> garbage(100, 0xAB);
  // The second argument replaces the built-in logo bytes. Its fallback is uploaded first as a
  // single pixel, and the other four uploads still follow.
  make_textures(
      [&](const Image& image) {
        if (uploads == 0) {
          EXPECT_EQ(image.width * image.height, 1);
        }
        ++uploads;
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(uploads));
      },
      garbage);
  EXPECT_EQ(uploads, 5);
}

}  // namespace
}  // namespace zenthor
