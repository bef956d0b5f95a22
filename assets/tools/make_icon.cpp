// Build-time tool: draws the launcher's 64 x 64 window icon and writes it as raw RGBA bytes
// (rows top to bottom, 16,384 bytes), or the same artwork at another size as a PNG for the
// desktop's icon theme, or as a Windows icon file holding it at the sizes Windows shows (the
// taskbar's and the file manager's icon of the program).
//   zenthor_make_icon <output.rgba>
//   zenthor_make_icon <output.png> <size>
//   zenthor_make_icon <output.ico>
//
// The artwork: a rounded dark tile shading from ember brown to near black, an ember rim, and a
// bold "Z" running from ember to amber with a soft glow behind it. Every pixel is sampled 4 x 4
// times so the edges are smooth.

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;  // the design's own size: shapes below are in these units
constexpr int kSamples = 4;

struct Colour {
  float r, g, b, a;  // straight (not premultiplied), 0..1
};

Colour rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

Colour mix(Colour x, Colour y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// Paints `top` over `bottom` (both straight alpha).
Colour over(Colour top, Colour bottom) {
  const float a = top.a + bottom.a * (1.0f - top.a);
  if (a <= 0.0f) return {0, 0, 0, 0};
  auto channel = [&](float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
  return {channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), a};
}

// Signed distance to a rounded square centred in the icon.
float rounded_square(float x, float y, float half, float radius) {
  const float qx = std::abs(x - kSize / 2.0f) - (half - radius);
  const float qy = std::abs(y - kSize / 2.0f) - (half - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Distance to the segment a-b.
float segment(float x, float y, float ax, float ay, float bx, float by) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t);
}

// Distance to the centre line of the "Z".
float letter_z(float x, float y) {
  constexpr float l = 20, r = 44, t = 19, b = 45;
  return std::min(
      {segment(x, y, l, t, r, t), segment(x, y, r, t, l, b), segment(x, y, l, b, r, b)});
}

Colour sample(float x, float y) {
  const Colour ember = rgb(255, 90, 31);
  const Colour amber = rgb(255, 176, 0);

  Colour out{0, 0, 0, 0};
  const float tile = rounded_square(x, y, 31.0f, 13.0f);
  if (tile <= 0.0f) {
    out = mix(rgb(38, 19, 13), rgb(11, 11, 13), y / kSize);
    // An ember rim along the inside of the edge.
    const float rim = std::clamp(1.0f - std::abs(tile + 1.25f) / 1.25f, 0.0f, 1.0f);
    out = over({ember.r, ember.g, ember.b, rim * 0.8f}, out);
    // A soft glow behind the letter.
    const float glow = std::exp(-std::pow(std::max(letter_z(x, y) - 4.5f, 0.0f) / 5.0f, 2.0f));
    out = over({ember.r, ember.g, ember.b, glow * 0.35f}, out);
    // The letter itself, ember at the top left to amber at the bottom right.
    if (letter_z(x, y) <= 4.5f) {
      const Colour ink = mix(ember, amber, std::clamp((x + y - 38.0f) / 52.0f, 0.0f, 1.0f));
      out = over(ink, out);
    }
  }
  return out;
}

// Draws the artwork at `size` pixels square: each pixel averages premultiplied samples taken
// in the 64-unit design, so transparent samples do not darken the edge.
std::vector<std::uint8_t> draw(int size) {
  const float scale = static_cast<float>(kSize) / static_cast<float>(size);
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      std::array<float, 4> sum{};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c =
              sample((px + (sx + 0.5f) / kSamples) * scale, (py + (sy + 0.5f) / kSamples) * scale);
          sum[0] += c.r * c.a;
          sum[1] += c.g * c.a;
          sum[2] += c.b * c.a;
          sum[3] += c.a;
        }
      }
      const float n = kSamples * kSamples;
      const float alpha = sum[3] / n;
      for (int i = 0; i < 3; ++i) {
        const float straight = alpha > 0.0f ? sum[i] / sum[3] : 0.0f;
        pixels.push_back(
            static_cast<std::uint8_t>(std::clamp(straight * 255.0f + 0.5f, 0.0f, 255.0f)));
      }
      pixels.push_back(static_cast<std::uint8_t>(std::clamp(alpha * 255.0f + 0.5f, 0.0f, 255.0f)));
    }
  }
  return pixels;
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& pixels) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out.flush());
}

// Through a temporary, so an interrupted build never leaves half a PNG behind.
bool write_png(const std::string& path, int size, const std::vector<std::uint8_t>& pixels) {
  const std::string temporary = path + ".tmp";
  return stbi_write_png(temporary.c_str(), size, size, 4, pixels.data(), size * 4) != 0 &&
         std::rename(temporary.c_str(), path.c_str()) == 0;
}

void append_png(std::vector<std::uint8_t>& out, int size, const std::vector<std::uint8_t>& pixels) {
  stbi_write_png_to_func(
      [](void* context, void* data, int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), first, first + length);
      },
      &out, size, size, 4, pixels.data(), size * 4);
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon directory whose images are PNGs, which every Windows since Vista reads; each size is
// drawn at that size rather than scaled, so the small ones stay sharp.
bool write_ico(const std::string& path) {
  constexpr std::array<int, 5> kIcoSizes = {16, 32, 48, 64, 256};
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : kIcoSizes) {
    images.emplace_back();
    append_png(images.back(), size, draw(size));
    if (images.back().empty()) return false;
  }
  std::vector<std::uint8_t> file;
  put_le(file, 0, 2);  // reserved
  put_le(file, 1, 2);  // an icon, not a cursor
  put_le(file, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kIcoSizes[i];
    file.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 means 256
    file.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    file.push_back(0);   // no palette
    file.push_back(0);   // reserved
    put_le(file, 1, 2);  // colour planes
    put_le(file, 32, 2);
    put_le(file, static_cast<std::uint32_t>(images[i].size()), 4);
    put_le(file, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return write_bytes(path, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: zenthor_make_icon <output.rgba> | <output.png> <size> | <output.ico>\n");
    return 2;
  }
  const std::string output = argv[1];
  if (argc == 2 && output.ends_with(".ico")) {
    if (!write_ico(output)) {
      std::fprintf(stderr, "zenthor_make_icon: cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  }
  if (argc == 2) {
    if (!write_bytes(output, draw(kSize))) {
      std::fprintf(stderr, "zenthor_make_icon: cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "zenthor_make_icon: size %s is not between 16 and 1024\n", argv[2]);
    return 2;
  }
  if (!write_png(output, size, draw(size))) {
    std::fprintf(stderr, "zenthor_make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
