#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The four textures made once at start-up: the logo and three small gradients. The pixels are
// computed here as plain data; putting them on the graphics card is the uploader's job.

namespace zenthor {

enum class TextureFilter { Linear, LinearMipmapped };

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
  bool premultiplied = false;      // colour channels already multiplied by alpha
  TextureFilter filter = TextureFilter::Linear;
  // LinearMipmapped: the smaller levels, each half the one before, down to 1 x 1. Computed here
  // rather than by the driver: a software renderer takes a tenth of a second for the logo's.
  std::vector<Image> mipmaps;

  // The 4 channels of pixel (x, y).
  std::span<const std::uint8_t, 4> pixel(int x, int y) const {
    return std::span<const std::uint8_t, 4>(
        rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4, 4);
  }
};

// 256 x 1, ember on the left to amber on the right: (255, 90 + 86t, 31 - 31t, 255).
Image ember_gradient_image();
// 256 x 1, premultiplied ember fading out to both ends: f = 1 - |2t - 1|, (255f, 90f, 31f, 255f).
Image ember_fade_image();
// 1 x 64, dark brown at the top to near black: (38 - 27t, 19 - 8t, 13, 255).
Image header_backdrop_image();
// The header's glow, blurred once at start rather than every frame: ember at `alpha` (0..1) in a
// rounded rectangle `shape_w` x `shape_h` points with corner radius `radius`, blurred over
// `blur` points (half inside the edge, half outside), sampled every `step` points. The image
// covers the shape grown by blur / 2 on every side.
Image glow_image(float shape_w, float shape_h, float radius, float blur, float alpha, float step);

// The mipmap levels below `image`: each max(1, half) the size of the one before, down to 1 x 1.
// A pixel is the mean of the 2 x 2 it covers: each row's pair averaged, then the two rows, each
// step rounding halves up.
std::vector<Image> mipmap_levels(const Image& image);

// The decoded PNG with its mipmap levels, or a single transparent pixel when it does not decode.
Image logo_image(std::span<const unsigned char> png);

struct Textures {
  ImTextureID logo = nullptr;
  ImTextureID ember_gradient = nullptr;
  ImTextureID ember_fade = nullptr;
  ImTextureID header_backdrop = nullptr;
  ImTextureID header_glow = nullptr;  // see glow_image; for the full-height header
};

// Puts an image on the graphics card and returns the handle ImGui draws it with.
using TextureUploader = std::function<ImTextureID(const Image&)>;

// The pixels of every texture, computed without a graphics context (on any thread).
struct TextureImages {
  Image logo;
  Image ember_gradient;
  Image ember_fade;
  Image header_backdrop;
  Image header_glow;
};

// The logo from `logo_png` (one transparent pixel when it does not decode), the three gradients
// and the header's pre-blurred glow.
TextureImages texture_images(std::span<const unsigned char> logo_png);
// Same with the built-in logo.
TextureImages texture_images();

// Uploads the images and keeps their handles as the ones the header and the widgets paint with.
Textures upload_textures(const TextureImages& images, const TextureUploader& upload);

// texture_images then upload_textures, in one go.
Textures make_textures(const TextureUploader& upload);
Textures make_textures(const TextureUploader& upload, std::span<const unsigned char> logo_png);

// The handles the last make_textures made (all empty before).
const Textures& theme_textures();

}  // namespace zenthor
