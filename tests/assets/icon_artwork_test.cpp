// The icon program draws the window icon (raw RGBA) and the desktop theme's icons (PNG) from one
// artwork: the menu entry must show what the running window shows.

#include <stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

// Runs the icon program through the shell, with each argument in single quotes and stderr
// discarded. It returns the exit code, or -1 if the program did not exit normally.
int make_icon(const std::vector<std::string>& args) {
  std::string command = ZENTHOR_MAKE_ICON_PATH;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  // Reads the fourth byte of pixel (x, y) in row-major RGBA data.
  std::uint8_t alpha(int x, int y) const { return rgba[(y * width + x) * 4 + 3]; }
};

Image load_png(const fs::path& path) {
  Image image;
  int channels = 0;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds. On a decode failure
  // the image comes back with empty rgba.
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (pixels == nullptr) return image;
  image.rgba.assign(pixels, pixels + image.width * image.height * 4);
  stbi_image_free(pixels);
  return image;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IconArtwork : public testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(IconArtwork, ThePngAtTheWindowSizeIsTheWindowIconItself) {
  // With only a path, the program writes the raw window icon; with a path and a size, it writes a
  // PNG of that side.
  ASSERT_EQ(make_icon({(dir.path() / "window.rgba").string()}), 0);
  ASSERT_EQ(make_icon({(dir.path() / "icon.png").string(), "64"}), 0);

  const Image png = load_png(dir.path() / "icon.png");
  ASSERT_EQ(png.width, 64);
  ASSERT_EQ(png.height, 64);
  // A byte-for-byte match means the 64-pixel PNG decodes to exactly the raw window icon.
  EXPECT_EQ(png.rgba, read_bytes(dir.path() / "window.rgba"));
}

TEST_F(IconArtwork, EveryThemeSizeIsTheSameTileScaled) {
  for (const int size : {48, 128, 256, 512}) {
    const fs::path path = dir.path() / (std::to_string(size) + ".png");
    ASSERT_EQ(make_icon({path.string(), std::to_string(size)}), 0) << size;
    const Image png = load_png(path);
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    // A rounded tile: transparent corners, an opaque middle, and no stray file left behind.
    EXPECT_EQ(png.alpha(0, 0), 0) << size;
    EXPECT_EQ(png.alpha(size - 1, size - 1), 0) << size;
    EXPECT_EQ(png.alpha(size / 2, size / 2), 255) << size;
    // y = 2 * size / 64 is 1 for 48, 4 for 128 and 16 for 512. This is just below the top edge in
    // the centre column, which must be opaque even though the corners are not.
    EXPECT_EQ(png.alpha(size / 2, 2 * size / 64), 255) << size;
    // No '.tmp' file may remain beside the output for any size.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp")) << size;
  }
}

TEST_F(IconArtwork, ABadSizeIsRefusedAndWritesNothing) {
  // A zero, a side too small, a side too large and a non-number must each give exit status 2 and
  // leave no file.
  for (const char* size : {"0", "8", "4096", "big"}) {
    const fs::path path = dir.path() / "icon.png";
    EXPECT_EQ(make_icon({path.string(), size}), 2) << size;
    EXPECT_FALSE(fs::exists(path)) << size;
  }
}

}  // namespace
}  // namespace zenthor
