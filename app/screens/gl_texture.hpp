#pragma once

#include <imgui.h>

#include "app/screens/textures.hpp"

namespace zenthor {

// Uploads an image as an OpenGL texture (needs a current GL context) and returns its handle for
// ImGui's OpenGL back end. Premultiplied images are converted to straight alpha first, since the
// back end blends with straight alpha.
ImTextureID upload_gl_texture(const Image& image);

}  // namespace zenthor
