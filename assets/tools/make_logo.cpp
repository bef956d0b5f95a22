// Build-time tool: draws the community logo (512 x 512 RGBA) and writes it as a PNG.
//   zenthor_make_logo <output.png>
// The artwork is a dark round badge with an ember ring, four sight ticks and a slanted "Z".
// Shapes are signed distance fields, so every edge is anti-aliased without supersampling.

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr float kCentre = kSize / 2.0f;

struct Vec2 {
  float x, y;
};

struct Colour {
  float r, g, b, a;  // 0..1, straight alpha
};

Colour mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Colour rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

const Colour kEmber = rgb(255, 90, 31);
const Colour kAmber = rgb(255, 176, 0);
const Colour kAccent = rgb(255, 138, 42);
const Colour kDeepBrown = rgb(38, 19, 13);
const Colour kNearBlack = rgb(13, 14, 17);
const Colour kInk = rgb(28, 12, 4);

// Premultiplied accumulation buffer.
struct Canvas {
  std::vector<std::array<float, 4>> pixels = std::vector<std::array<float, 4>>(kSize * kSize);

  void blend(int x, int y, Colour c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    auto& p = pixels[static_cast<std::size_t>(y) * kSize + x];
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
  }
};

float coverage(float signed_distance) { return std::clamp(0.5f - signed_distance, 0.0f, 1.0f); }

float circle(Vec2 p, float radius) { return std::hypot(p.x - kCentre, p.y - kCentre) - radius; }

// Distance to a polygon, negative inside (even-odd rule).
float polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
  float sign = 1.0f;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const Vec2 e{v[j].x - v[i].x, v[j].y - v[i].y};
    const Vec2 w{p.x - v[i].x, p.y - v[i].y};
    const float t = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
    const Vec2 b{w.x - e.x * t, w.y - e.y * t};
    d = std::min(d, b.x * b.x + b.y * b.y);
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

// The letter, slanted forward around the centre line.
std::vector<Vec2> letter_z() {
  const std::vector<Vec2> upright = {{150, 140}, {362, 140}, {362, 190}, {226, 322}, {366, 322},
                                     {366, 372}, {146, 372}, {146, 322}, {284, 190}, {150, 190}};
  std::vector<Vec2> slanted;
  for (const Vec2& q : upright) slanted.push_back({q.x - 0.16f * (q.y - kCentre), q.y});
  return slanted;
}

// A tick of the sight: a rectangle along one axis between two radii.
float tick(Vec2 p, int quarter) {
  const float dx = p.x - kCentre;
  const float dy = p.y - kCentre;
  float along = 0;
  float across = 0;
  switch (quarter) {
    case 0:
      along = -dy;
      across = dx;
      break;
    case 1:
      along = dx;
      across = dy;
      break;
    case 2:
      along = dy;
      across = dx;
      break;
    default:
      along = -dx;
      across = dy;
      break;
  }
  const float half_length = 26.0f;
  const float middle = 226.0f;
  const float qa = std::abs(along - middle) - half_length;
  const float qb = std::abs(across) - 5.0f;
  const float outside = std::hypot(std::max(qa, 0.0f), std::max(qb, 0.0f));
  return outside + std::min(std::max(qa, qb), 0.0f);
}

void draw(Canvas& canvas) {
  const std::vector<Vec2> z = letter_z();
  const std::array<Vec2, 3> sparks = {{{392, 120}, {414, 150}, {380, 92}}};
  const std::array<float, 3> spark_radius = {7, 5, 4};

  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Vec2 p{x + 0.5f, y + 0.5f};
      const float r = std::hypot(p.x - kCentre, p.y - kCentre);

      // Soft ember halo outside the badge.
      const float halo = std::clamp(1.0f - (r - 226.0f) / 30.0f, 0.0f, 1.0f);
      if (r > 226.0f) canvas.blend(x, y, kEmber, 0.30f * halo * halo);

      // The badge: a dark disc, warmer in the upper middle.
      const float warmth = std::clamp(std::hypot(p.x - kCentre, p.y - 200.0f) / 230.0f, 0.0f, 1.0f);
      canvas.blend(x, y, mix(kDeepBrown, kNearBlack, warmth), coverage(circle(p, 232.0f)));

      // The ring: amber at the top, ember at the bottom.
      const float ring = std::max(circle(p, 232.0f), -circle(p, 216.0f));
      canvas.blend(x, y, mix(kAmber, kEmber, p.y / kSize), coverage(ring));

      // A faint inner ring.
      const float inner = std::abs(circle(p, 198.0f)) - 1.5f;
      canvas.blend(x, y, rgb(255, 138, 42, 0.45f), coverage(inner));

      // Four sight ticks across the ring.
      for (int q = 0; q < 4; ++q) canvas.blend(x, y, kAccent, coverage(tick(p, q)));

      // The letter: a dark outline, then the body lit from the top.
      const float letter = polygon(p, z);
      canvas.blend(x, y, kInk, coverage(letter - 7.0f));
      const float light = (p.y - 140.0f) / 232.0f;
      canvas.blend(x, y, mix(kAmber, kEmber, light), coverage(letter));
      // A thin highlight along the top edges of the letter.
      const float rim = std::max(letter + 4.0f, -letter - 7.0f);
      canvas.blend(x, y, rgb(255, 230, 160, 0.55f * std::clamp(1.0f - light * 1.6f, 0.0f, 1.0f)),
                   coverage(rim));

      // Embers drifting up from the letter.
      for (std::size_t i = 0; i < sparks.size(); ++i) {
        const float d = std::hypot(p.x - sparks[i].x, p.y - sparks[i].y) - spark_radius[i];
        canvas.blend(x, y, kAmber, coverage(d));
        canvas.blend(x, y, kEmber, 0.35f * std::clamp(1.0f - d / 10.0f, 0.0f, 1.0f) * (d > 0));
      }
    }
  }
}

std::vector<unsigned char> to_rgba8(const Canvas& canvas) {
  std::vector<unsigned char> out(static_cast<std::size_t>(kSize) * kSize * 4);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const auto& p = canvas.pixels[i];
    const float a = p[3];
    for (int c = 0; c < 3; ++c) {
      const float straight = a > 0 ? p[c] / a : 0.0f;
      out[i * 4 + c] =
          static_cast<unsigned char>(std::clamp(straight * 255.0f + 0.5f, 0.0f, 255.0f));
    }
    out[i * 4 + 3] = static_cast<unsigned char>(std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zenthor_make_logo <output.png>\n");
    return 2;
  }
  Canvas canvas;
  draw(canvas);
  const std::vector<unsigned char> rgba = to_rgba8(canvas);

  // Written through a temporary so an interrupted build never leaves half a PNG behind.
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  if (stbi_write_png(temporary.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) == 0) {
    std::fprintf(stderr, "zenthor_make_logo: cannot write %s\n", temporary.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "zenthor_make_logo: cannot rename to %s\n", output.c_str());
    return 1;
  }
  return 0;
}
