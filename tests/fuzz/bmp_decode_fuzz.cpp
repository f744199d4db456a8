// BMP bytes of any kind through the image loader as start-up uses it (a
// strip cut into two 16 x 18 cells; a sprite or a backdrop whole), then the
// collision test on what came out: every image is whole and fully masked.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/image/bmp_decode.h"
#include "platform/image/image.h"

namespace {

void Check(const zo::Image& image, int flags) {
  const std::size_t frameSize = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.frameCount <= 0 || image.flags != flags ||
      image.pixels.size() != frameSize * static_cast<std::size_t>(image.frameCount)) {
    std::abort();
  }
  for (const std::uint32_t p : image.pixels) {
    const std::uint32_t alpha = p >> 24;
    if (alpha != 0 && alpha != 255) std::abort();
    if (alpha == 0 && p != 0) std::abort();
  }
  if (image.width <= 64 &&
      image.solidRows.size() != static_cast<std::size_t>(image.height) * static_cast<std::size_t>(image.frameCount)) {
    std::abort();
  }
  // Against itself: overlapping at the origin, and each frame shifted by
  // part of its size.
  for (int frame = 0; frame < image.frameCount; ++frame) {
    const bool any = zo::Collide(image, 0, 0, 0, image, frame, image.width / 2, -image.height / 3);
    static_cast<void>(any);
    static_cast<void>(zo::Collide(image, frame, 5, 7, image, 0, 5, 7));
  }
}

// The picture size the header declares, or 0 when there is no header to read.
std::int64_t DeclaredPixels(std::span<const std::uint8_t> bmp) {
  auto read = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | bmp[at + i];
    return value;
  };
  if (bmp.size() < 26) return 0;
  if (read(14, 4) == 12) return std::int64_t{read(18, 2)} * read(20, 2);  // the old, short header
  const std::int64_t width = static_cast<std::int32_t>(read(18, 4));
  const std::int64_t height = static_cast<std::int32_t>(read(22, 4));
  return std::abs(width) * std::abs(height);
}

}  // namespace

// The headers can ask for any size. As on a real machine, an absurd
// request fails instead of ending the run: the decoder must take the failure.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bmp(data, size);
  // The loader's pictures are the program's own, 320 x 240 at most. Far
  // larger ones only spend the run on filling memory (a run-length encoded
  // header can ask for millions of pixels in a few bytes), so they are left
  // out; sizes up to 512 x 512 and beyond the file's bytes still come in.
  if (DeclaredPixels(bmp) > 512 * 512) return 0;
  if (const auto strip = zo::LoadStrip(bmp, 16, 18, 0, 2, zo::kSpriteMode)) Check(*strip, zo::kSpriteMode);
  const int flags = size % 2 == 0 ? zo::kSpriteMode : zo::kPictureMode;
  if (const auto image = zo::LoadImage(bmp, flags)) Check(*image, flags);
  // The browser build's own reader: a whole picture or none.
  if (const auto plain = zo::DecodeBmp(bmp)) {
    if (plain->width <= 0 || plain->height <= 0 ||
        plain->pixels.size() != static_cast<std::size_t>(plain->width) * static_cast<std::size_t>(plain->height)) {
      std::abort();
    }
  }
  return 0;
}
