/*
 * Builds the theme's images on the CPU and passes them to a caller-supplied uploader. The images
 * are small colour ramps, a precomputed blurred glow, and the decoded logo with a box-filtered
 * mipmap chain. upload_textures keeps the uploads in a file-level Textures, which theme_textures
 * returns. That gives the default Textures until an upload has run.
 */
#include "app/screens/textures.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "assets/logo_png.hpp"

namespace zenthor {

namespace {

Textures g_textures;

// One channel: computed in floating point, rounded by adding 0.5, clamped and truncated.
std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

Image blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  // The size is computed in size_t so width times height times 4 cannot overflow int. All bytes
  // start as transparent black.
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return image;
}

void put(Image& image, int index, double r, double g, double b, double a) {
  std::uint8_t* p = image.rgba.data() + static_cast<std::size_t>(index) * 4;
  p[0] = channel(r);
  p[1] = channel(g);
  p[2] = channel(b);
  p[3] = channel(a);
}

// The mean of two channel values, rounded up: two of these in a row give exactly what Mesa's
// glGenerateMipmap gives, which the logo's levels were made with before.
unsigned half_way(unsigned a, unsigned b) { return (a + b + 1) / 2; }

}  // namespace

Image ember_gradient_image() {
  Image image = blank(256, 1);
  for (int x = 0; x < 256; ++x) {
    const double t = x / 255.0;
    // Red stays full, green rises from 90 to 176 and blue falls from 31 to 0, so x = 255 gives
    // (255, 176, 0).
    put(image, x, 255.0, 90.0 + 86.0 * t, 31.0 - 31.0 * t, 255.0);
  }
  return image;
}

Image ember_fade_image() {
  Image image = blank(256, 1);
  image.premultiplied = true;
  for (int x = 0; x < 256; ++x) {
    const double t = x / 255.0;
    // A tent: 0 at both ends and near 1 in the middle. Every channel is scaled by it, matching the
    // premultiplied flag.
    const double f = 1.0 - std::abs(2.0 * t - 1.0);
    put(image, x, 255.0 * f, 90.0 * f, 31.0 * f, 255.0 * f);
  }
  return image;
}

Image header_backdrop_image() {
  Image image = blank(1, 64);
  for (int y = 0; y < 64; ++y) {
    const double t = y / 63.0;
    // Dark red-brown at the top, (38, 19, 13), fading to (11, 11, 13) at the bottom.
    put(image, y, 38.0 - 27.0 * t, 19.0 - 8.0 * t, 13.0, 255.0);
  }
  return image;
}

Image glow_image(float shape_w, float shape_h, float radius, float blur, float alpha, float step) {
  const float margin = blur / 2.0f;
  // The image covers the shape plus blur/2 on every side, at one pixel per `step`, rounded up. The
  // header glow gives (245 + 110) / 4 → 89 by (141.12 + 110) / 4 → 63.
  const int width = std::max(1, static_cast<int>(std::ceil((shape_w + 2 * margin) / step)));
  const int height = std::max(1, static_cast<int>(std::ceil((shape_h + 2 * margin) / step)));
  Image image = blank(width, height);
  // The corner radius is capped at half the shorter side: 80 becomes 70.56 for the header glow.
  const float r = std::min({radius, shape_w / 2, shape_h / 2});
  const float half_w = shape_w / 2 - r;
  const float half_h = shape_h / 2 - r;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Distance from the rounded rectangle's edge, negative inside.
      const float px = std::abs((x + 0.5f) * step * (shape_w + 2 * margin) / (width * step) -
                                (shape_w / 2 + margin));
      const float py = std::abs((y + 0.5f) * step * (shape_h + 2 * margin) / (height * step) -
                                (shape_h / 2 + margin));
      const float qx = px - half_w;
      const float qy = py - half_h;
      const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
      // Signed distance to a rounded rectangle: the corner distance outside, the larger axis
      // offset inside, minus the radius.
      const float distance = outside + std::min(std::max(qx, qy), 0.0f) - r;
      // A smooth fall-off across the blur band, like a Gaussian blur of the edge.
      const float t = std::clamp(0.5f - distance / std::max(blur, 1.0f), 0.0f, 1.0f);
      const float coverage = t * t * (3.0f - 2.0f * t);
      // Only alpha varies; every pixel has the full ember colour.
      put(image, y * width + x, 255.0, 90.0, 31.0, 255.0 * alpha * coverage);
    }
  }
  return image;
}

std::vector<Image> mipmap_levels(const Image& image) {
  std::vector<Image> levels;
  const Image* above = &image;
  // Halves until 1×1; a dimension already at 1 stays 1. A 256×1 image gets 8 levels.
  while (above->width > 1 || above->height > 1) {
    Image level = blank(std::max(1, above->width / 2), std::max(1, above->height / 2));
    level.premultiplied = image.premultiplied;
    for (int y = 0; y < level.height; ++y) {
      // On an odd size the last row or column is reused instead of reading past the edge.
      const int y0 = std::min(2 * y, above->height - 1);
      const int y1 = std::min(2 * y + 1, above->height - 1);
      for (int x = 0; x < level.width; ++x) {
        const int x0 = std::min(2 * x, above->width - 1);
        const int x1 = std::min(2 * x + 1, above->width - 1);
        std::uint8_t* out = level.rgba.data() + (static_cast<std::size_t>(y) * level.width + x) * 4;
        for (std::size_t c = 0; c < 4; ++c) {
          const unsigned top = half_way(above->pixel(x0, y0)[c], above->pixel(x1, y0)[c]);
          const unsigned bottom = half_way(above->pixel(x0, y1)[c], above->pixel(x1, y1)[c]);
          out[c] = static_cast<std::uint8_t>(half_way(top, bottom));
        }
      }
    }
    levels.push_back(std::move(level));
    // The next level is built from the one just made. The pointer is taken after push_back, so a
    // reallocation cannot leave it dangling.
    above = &levels.back();
  }
  return levels;
}

Image logo_image(std::span<const unsigned char> png) {
  Image image;
  image.filter = TextureFilter::LinearMipmapped;
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* decoded = nullptr;
  // An empty buffer, or one longer than stb_image's int length can hold, is not decoded.
  if (!png.empty() && png.size() <= static_cast<std::size_t>(INT32_MAX)) {
    decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height,
                                    &channels, 4);
  }
  // A failed decode yields one transparent pixel with no mipmaps.
  if (decoded == nullptr || width <= 0 || height <= 0) {
    stbi_image_free(decoded);
    image.width = 1;
    image.height = 1;
    image.rgba.assign(4, 0);
    return image;
  }
  image.width = width;
  image.height = height;
  image.rgba.assign(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(decoded);
  // Only a decoded logo gets mipmaps, matching its mipmapped filter.
  image.mipmaps = mipmap_levels(image);
  return image;
}

TextureImages texture_images(std::span<const unsigned char> logo_png) {
  TextureImages images;
  images.logo = logo_image(logo_png);
  images.ember_gradient = ember_gradient_image();
  images.ember_fade = ember_fade_image();
  images.header_backdrop = header_backdrop_image();
  // The full-height header (196): 1.25 H by 0.72 H, corner radius 80, blurred by 110, ember at
  // alpha 41; a point in four is plenty for something this soft.
  images.header_glow =
      glow_image(1.25f * 196.0f, 0.72f * 196.0f, 80.0f, 110.0f, 41.0f / 255.0f, 4.0f);
  return images;
}

TextureImages texture_images() { return texture_images(assets::logo_png()); }

// Each image is uploaded and stored for theme_textures. The caller gets a copy of the stored set.
Textures upload_textures(const TextureImages& images, const TextureUploader& upload) {
  g_textures.logo = upload(images.logo);
  g_textures.ember_gradient = upload(images.ember_gradient);
  g_textures.ember_fade = upload(images.ember_fade);
  g_textures.header_backdrop = upload(images.header_backdrop);
  g_textures.header_glow = upload(images.header_glow);
  return g_textures;
}

Textures make_textures(const TextureUploader& upload) {
  return upload_textures(texture_images(), upload);
}

Textures make_textures(const TextureUploader& upload, std::span<const unsigned char> logo_png) {
  return upload_textures(texture_images(logo_png), upload);
}

const Textures& theme_textures() { return g_textures; }

}  // namespace zenthor
