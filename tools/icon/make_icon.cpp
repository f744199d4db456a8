// Makes the desktop icon from the game's own art: the 30-point invader,
// frame 0, enlarged without smoothing onto a dark rounded tile, written as
// OUT/<size>x<size>/apps/zenthopulas.png for every size of the icon theme.
//
//   zo_make_icon OUT
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/image.h"

namespace {

constexpr int kSizes[] = {32, 48, 64, 128, 256};
constexpr std::uint32_t kTile = 0xFF0B1430;     // deep night blue, opaque
constexpr std::uint32_t kSprite = 0xFF00FF00;   // the 30-point invader's green
constexpr std::uint32_t kClear = 0x00000000;

// Inside a square of `size` with corners rounded by `radius`.
bool InTile(int x, int y, int size, int radius) {
  const int cx = x < radius ? radius : (x >= size - radius ? size - radius - 1 : x);
  const int cy = y < radius ? radius : (y >= size - radius ? size - radius - 1 : y);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

std::vector<std::uint32_t> Paint(const zo::Image& sprite, int size) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, kClear);
  const int radius = size / 8;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (InTile(x, y, size, radius)) pixels[static_cast<std::size_t>(y) * size + x] = kTile;
    }
  }
  // The largest whole enlargement that leaves an eighth of the tile free on each side.
  const int scale = std::max(1, size * 3 / 4 / std::max(sprite.width, sprite.height));
  const int left = (size - sprite.width * scale) / 2;
  const int top = (size - sprite.height * scale) / 2;
  const std::uint32_t* frame = sprite.Frame(0);
  for (int y = 0; y < sprite.height * scale; ++y) {
    for (int x = 0; x < sprite.width * scale; ++x) {
      if ((frame[(y / scale) * sprite.width + x / scale] >> 24) >= 128) {
        pixels[static_cast<std::size_t>(top + y) * size + left + x] = kSprite;
      }
    }
  }
  return pixels;
}

bool WriteRgbaPng(const std::filesystem::path& path, const std::vector<std::uint32_t>& argb, int size) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(argb.size() * 4);
  for (std::uint32_t p : argb) {
    rgba.push_back(static_cast<std::uint8_t>(p >> 16));
    rgba.push_back(static_cast<std::uint8_t>(p >> 8));
    rgba.push_back(static_cast<std::uint8_t>(p));
    rgba.push_back(static_cast<std::uint8_t>(p >> 24));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zo_make_icon OUT\n");
    return 2;
  }
  zo::AssetRegistry registry;
  zo::RegisterEmbeddedFiles(registry);
  const std::optional<zo::Image> sprite =
      zo::LoadStrip(zo::FindEmbeddedFile(registry, "gfx/invader2.bmp"), 16, 18, 0, 2, zo::kSpriteMode);
  if (!sprite) {
    std::fprintf(stderr, "zo_make_icon: no invader picture\n");
    return 1;
  }
  for (int size : kSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!WriteRgbaPng(folder / "zenthopulas.png", Paint(*sprite, size), size)) {
      std::fprintf(stderr, "zo_make_icon: cannot write %s\n", (folder / "zenthopulas.png").c_str());
      return 1;
    }
  }
  return 0;
}
