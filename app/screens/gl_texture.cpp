/*
 * Turns a decoded Image into an OpenGL texture for ImGui, converting premultiplied pixels back to
 * straight alpha and uploading any smaller levels after the base one. put_level writes into
 * whatever texture is bound, so upload_gl_texture binds its new texture first and restores the
 * earlier binding afterwards.
 */
#include "app/screens/gl_texture.hpp"

#define GL_GLEXT_PROTOTYPES
#include <algorithm>
#include <cstdint>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

namespace zenthor {

namespace {

std::vector<std::uint8_t> straight_alpha(const Image& image) {
  std::vector<std::uint8_t> out = image.rgba;
  // Divides each colour channel by alpha, rounding by adding alpha/2 and clamping to 255; fully
  // transparent pixels become black. Example: channel 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128.
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const unsigned alpha = out[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      out[i + c] =
          alpha == 0
              ? 0
              : static_cast<std::uint8_t>(std::min(255u, (out[i + c] * 255u + alpha / 2) / alpha));
    }
  }
  return out;
}

// Puts one level of the texture bound to GL_TEXTURE_2D.
void put_level(GLint level, const Image& image) {
  const std::vector<std::uint8_t> converted =
      image.premultiplied ? straight_alpha(image) : std::vector<std::uint8_t>{};
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, image.width, image.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.premultiplied ? converted.data() : image.rgba.data());
}

}  // namespace

ImTextureID upload_gl_texture(const Image& image) {
  // An image that brought no smaller levels is drawn from its one level either way.
  const bool mipmaps = image.filter == TextureFilter::LinearMipmapped && !image.mipmaps.empty();

  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The highest level equals the number of smaller levels, which go in as levels 1 to N after
  // level 0; with none, 0 leaves level 0 as the only level sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                  mipmaps ? static_cast<GLint>(image.mipmaps.size()) : 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  put_level(0, image);
  if (mipmaps) {
    for (std::size_t i = 0; i < image.mipmaps.size(); ++i) {
      put_level(static_cast<GLint>(i + 1), image.mipmaps[i]);
    }
  }
  // Puts the caller's binding back so the upload leaves the back end's bound texture as it found
  // it.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  // The GL texture name travels as ImGui's opaque texture id, widened through intptr_t.
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

}  // namespace zenthor
