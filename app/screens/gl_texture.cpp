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

}  // namespace

ImTextureID upload_gl_texture(const Image& image) {
  const std::vector<std::uint8_t> pixels = image.premultiplied ? straight_alpha(image) : image.rgba;
  const bool mipmaps = image.filter == TextureFilter::LinearMipmapped;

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
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

}  // namespace zenthor
