/* The parts of stb the Windows build uses, compiled once: the launcher's images and script
 * glyphs, and ImGui's font atlas (which takes stb's packer and rasteriser, as Debian's libimgui
 * does). On Linux Debian's libstb holds the same code. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
