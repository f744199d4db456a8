/*
 * Converts one row of a rectangle that may reach past the picture from 0xAARRGGBB pixels to byte
 * channels. Anything outside the picture becomes zero.
 */
#include "platform/image/picture_rows.h"

namespace zo {

void CopyPictureRow(const Picture& picture, int x, int y, int width, int row, bool withAlpha,
                    std::uint8_t* out) {
  const int py = y + row;
  const bool rowInside = py >= 0 && py < picture.height;
  for (int column = 0; column < width; ++column) {
    const int px = x + column;
    std::uint32_t pixel = 0;
    if (rowInside && px >= 0 && px < picture.width) {
      pixel = picture.pixels[static_cast<std::size_t>(py) * picture.width + px];
    }
    *out++ = static_cast<std::uint8_t>(pixel >> 16);
    *out++ = static_cast<std::uint8_t>(pixel >> 8);
    *out++ = static_cast<std::uint8_t>(pixel);
    // Source alpha is never copied. With withAlpha every pixel is written opaque, so out must hold
    // width * 4 bytes; otherwise it must hold width * 3.
    if (withAlpha) *out++ = 255;
  }
}

}  // namespace zo
