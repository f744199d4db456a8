// Makes the icons from the game's own art: the 30-point invader, frame 0,
// on a dark rounded tile. The desktop's are written as OUT/<size>x<size>/
// apps/zenthopulas.png for every size of the icon theme; the web page's
// (--web) as OUT/icon-192.png and OUT/icon-512.png, and OUT/icon-maskable.png
// (512): a square tile to the edges with the invader inside the middle 80%
// circle that a launcher's mask always keeps. The invader's opaque box spans
// the same share of the tile at every size, so the margin is the same
// everywhere; where a sprite pixel's edge falls inside an icon pixel, that
// pixel mixes the two colours by how much of it the sprite covers.
//
//   zo_make_icon OUT
//   zo_make_icon --web OUT
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/image/image.h"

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

// The share of the tile's width or height that the invader's opaque box
// spans: on the rounded tile, and on the maskable one, where the box's
// corners stay inside the circle of 40% of the size around the middle.
constexpr double kSpan = 0.625;
constexpr double kMaskableSpan = 0.5;

struct Tile {
  int size = 0;
  double span = kSpan;
  bool rounded = true;
};
// Each icon pixel is sampled on a grid of this many points a side.
constexpr int kSamples = 8;

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

Box OpaqueBox(const zo::Image& sprite, const std::uint32_t* frame) {
  int left = sprite.width, top = sprite.height, right = -1, bottom = -1;
  for (int y = 0; y < sprite.height; ++y) {
    for (int x = 0; x < sprite.width; ++x) {
      if ((frame[y * sprite.width + x] >> 24) < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

std::uint32_t MixChannels(std::uint32_t from, std::uint32_t to, int part, int whole) {
  std::uint32_t mixed = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    mixed |= static_cast<std::uint32_t>((a * (whole - part) + b * part + whole / 2) / whole) << shift;
  }
  return mixed;
}

std::vector<std::uint32_t> Paint(const zo::Image& sprite, const Tile& tile) {
  const int size = tile.size;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, kClear);
  const int radius = tile.rounded ? size / 8 : 0;
  const std::uint32_t* frame = sprite.Frame(0);
  const Box box = OpaqueBox(sprite, frame);
  // Icon pixels per sprite pixel, the same across and down; the box centred.
  const double scale = tile.span * size / std::max(box.width, box.height);
  const double left = (size - box.width * scale) / 2.0;
  const double top = (size - box.height * scale) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (radius > 0 && !InTile(x, y, size, radius)) continue;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples - left) / scale;
          const double v = (y + (sy + 0.5) / kSamples - top) / scale;
          if (u < 0.0 || v < 0.0 || u >= box.width || v >= box.height) continue;
          const int column = box.left + static_cast<int>(u);
          const int row = box.top + static_cast<int>(v);
          if ((frame[row * sprite.width + column] >> 24) >= 128) ++covered;
        }
      }
      pixels[static_cast<std::size_t>(y) * size + x] = MixChannels(kTile, kSprite, covered, kSamples * kSamples);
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

bool Write(const zo::Image& sprite, const std::filesystem::path& path, const Tile& tile) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (WriteRgbaPng(path, Paint(sprite, tile), tile.size)) return true;
  std::fprintf(stderr, "zo_make_icon: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string(argv[1]) == "--web";
  if (argc != 2 && !web) {
    std::fprintf(stderr, "usage: zo_make_icon [--web] OUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[argc - 1];
  zo::AssetRegistry registry;
  zo::RegisterEmbeddedFiles(registry);
  const std::optional<zo::Image> sprite =
      zo::LoadStrip(zo::FindEmbeddedFile(registry, "gfx/invader2.bmp"), 16, 18, 0, 2, zo::kSpriteMode);
  if (!sprite) {
    std::fprintf(stderr, "zo_make_icon: no invader picture\n");
    return 1;
  }
  if (web) {
    const bool written = Write(*sprite, out / "icon-192.png", Tile{.size = 192}) &&
                         Write(*sprite, out / "icon-512.png", Tile{.size = 512}) &&
                         Write(*sprite, out / "icon-maskable.png",
                               Tile{.size = 512, .span = kMaskableSpan, .rounded = false});
    return written ? 0 : 1;
  }
  for (int size : kSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (!Write(*sprite, out / name / "apps" / "zenthopulas.png", Tile{.size = size})) return 1;
  }
  return 0;
}
